#include "driver/deadline.h"

#include <sys/timerfd.h>

#include <cmath>
#include <ctime>

Deadline::Deadline(double seconds) : seconds(seconds) {
  if (seconds <= 0) return;
  // The end is taken first: the timer fires at it or after, never before.
  end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(seconds));
  timer.Reset(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC));
  itimerspec when = {};
  double whole = std::floor(seconds);
  when.it_value.tv_sec = static_cast<time_t>(whole);
  when.it_value.tv_nsec = static_cast<long>((seconds - whole) * 1e9);
  if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) when.it_value.tv_nsec = 1;
  if (timer.Valid() && timerfd_settime(timer.Get(), 0, &when, nullptr) != 0) timer.Reset();
}

bool Deadline::Passed() const {
  return Limited() && Clock::now() >= end;
}

int Deadline::WaitMs(int capMs) const {
  if (!Limited()) return capMs;
  auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  // A wait cut to whole milliseconds ends after the deadline, not before.
  if (left <= 0) return Passed() ? 0 : 1;
  if (capMs >= 0 && left >= capMs) return capMs;
  return static_cast<int>(left + 1);
}
