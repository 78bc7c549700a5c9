#pragma once
// Relays what the job's processes write on their standard error to ours,
// each line led by "PROGRAM: FILE: " and with its control characters
// escaped, so that every line there is one the converter wrote.
#include <atomic>
#include <string>
#include <thread>

class ErrorRelay {
 public:
  ~ErrorRelay() { Stop(); }
  // Takes over fd. Unless verbose, an interpreter's error report is its
  // first line alone ("Error: /undefined in foo").
  bool Start(int fd, const std::string& prefix, bool verbose);
  // Relays what is already there and returns, even while some process
  // still holds the pipe.
  void Stop();
  bool SawMemoryError() const { return memoryError; }

 private:
  void Run();
  void Line(std::string_view text, bool ends);
  int from = -1, stop = -1;
  std::string lead;
  bool whole = false;
  bool inReport = false;  // inside an error report's dump
  bool lineStart = true;
  std::string pending;
  std::atomic<bool> memoryError{false};
  std::thread thread;
};
