#pragma once
// A document's one time limit: made when its job starts and handed to
// every step that can wait, so that the time each of them takes counts.
#include <chrono>

#include "driver/fd.h"

class Deadline {
 public:
  // Seconds from now; 0: no limit.
  explicit Deadline(double seconds);
  bool Limited() const { return seconds > 0; }
  double Seconds() const { return seconds; }
  bool Passed() const;
  // A descriptor that becomes readable once the deadline has passed, and
  // stays so; -1 with no limit (or no timer to be had: then the waits on
  // it wait for their other ends).
  int Descriptor() const { return timer.Get(); }
  // How long a wait may last: at most capMs (-1: for ever), and never
  // past the deadline; 0 once it has passed.
  int WaitMs(int capMs = -1) const;

 private:
  using Clock = std::chrono::steady_clock;
  double seconds;
  Clock::time_point end;
  Fd timer;
};
