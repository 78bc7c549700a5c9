#pragma once
// Ends a job at its deadline or once its scratch space is full, and ends
// whatever the report's producer left running once it has ended itself.
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "driver/deadline.h"
#include "driver/fd.h"

class Watchdog {
 public:
  enum class Limit { time, scratch };
  ~Watchdog() { Stop(); }
  // Watches on a thread of its own until Stop: calls onLimit once, when
  // the deadline passes or the files directly in dir take more than
  // scratchBytes (0: no limit); calls onEnded once ended becomes readable
  // (-1: never).
  bool Start(const Deadline& deadline, std::string dir, uint64_t scratchBytes, int ended,
             std::function<void(Limit)> onLimit, std::function<void()> onEnded);
  // Returns after the thread.
  void Stop();

 private:
  void Watch();
  const Deadline* deadline = nullptr;
  std::string dir;
  uint64_t scratchBytes = 0;
  int ended = -1;
  std::function<void(Limit)> onLimit;
  std::function<void()> onEnded;
  Fd stop;
  std::thread thread;
};
