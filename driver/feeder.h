#pragma once
// Copies a document's stream into the pipe its producer reads, on a
// thread of its own, until the stream ends, the reader goes away, the
// deadline passes or Stop is called.
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "driver/byte_stream.h"
#include "driver/deadline.h"
#include "driver/fd.h"

enum class FeedFailure {
  unreadable,  // the input could not be read or decompressed
  timeUp,      // the deadline passed while the feeder waited
};

class Feeder {
 public:
  ~Feeder() { Stop(); }
  // Takes over to, which it closes when done; calls onFailure, on its own
  // thread, when the copy ends early for one of its own reasons.
  bool Start(std::unique_ptr<ByteStream> from, Fd to, const Deadline& deadline,
             std::function<void(FeedFailure)> onFailure);
  // Ends the copy at once if it still runs; returns after the thread.
  void Stop();
  // What went wrong reading the input, or "".
  std::string Failure() const;

 private:
  void Copy();
  std::unique_ptr<ByteStream> source;
  std::function<void(FeedFailure)> failed;
  Fd target, stop;
  int deadline = -1;
  std::thread thread;
};
