#pragma once
// Relays what the job's processes write on their standard error to ours,
// each line led by "PROGRAM: FILE: " and with its control characters
// escaped, so that every line there is one the converter wrote.
#include <string>
#include <string_view>
#include <thread>

#include "driver/fd.h"

// What is relayed of the bytes the processes write: whole lines, a longer
// one in pieces, each piece escaped and each line led by the prefix.
// Unless whole, an interpreter's error report is its first line alone
// ("Error: /undefined in foo").
class RelayLines {
 public:
  RelayLines(std::string prefix, bool whole) : lead(std::move(prefix)), whole(whole) {}
  // The text to write for these bytes, which follow the ones before.
  std::string Take(std::string_view bytes);
  // The text to write for a last line without its newline.
  std::string Finish();
  bool SawMemoryError() const { return memoryError; }
  // The program could not load its libraries.
  bool SawLoadFailure() const { return cannotStart; }

 private:
  void Line(std::string_view text, bool ends, std::string* out);
  std::string lead;
  bool whole;
  bool inReport = false;  // inside an error report's dump
  bool lineStart = true;
  bool memoryError = false;
  bool cannotStart = false;
  std::string pending;
};

class ErrorRelay {
 public:
  ~ErrorRelay() { Stop(); }
  // Relays from `from` to `to` on a thread of its own.
  bool Start(Fd from, const std::string& prefix, bool verbose, int to);
  // Relays what is already there and returns, even while some process
  // still holds the pipe.
  void Stop();
  // Once stopped: whether the interpreter told of running out of memory.
  bool SawMemoryError() const { return lines.SawMemoryError(); }
  bool SawLoadFailure() const { return lines.SawLoadFailure(); }

 private:
  void Run();
  Fd from, stop;
  int to = -1;
  RelayLines lines{"", false};
  std::thread thread;
};
