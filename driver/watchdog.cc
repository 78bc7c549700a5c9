/*
 * Runs a thread that calls back once at most: for the deadline, for too much scratch space or for
 * the end of a watched process.
 */
#include "driver/watchdog.h"

#include <sys/eventfd.h>

#include "driver/platform.h"

namespace {

// How often the watchdog looks at the clock and the scratch space.
constexpr int kWatchMs = 100;

}  // namespace

bool Watchdog::Start(const Deadline& time, std::string scratch, uint64_t bytes, int end,
                     std::function<void(Limit)> limit, std::function<void()> endedNow) {
  // Kept by address, so the deadline must outlive the thread.
  deadline = &time;
  dir = std::move(scratch);
  scratchBytes = bytes;
  ended = end;
  onLimit = std::move(limit);
  onEnded = std::move(endedNow);
  stop.Reset(eventfd(0, EFD_CLOEXEC));
  if (!stop.Valid()) return false;
  thread = std::thread(&Watchdog::Watch, this);
  return true;
}

void Watchdog::Stop() {
  StopThread(thread, stop.Get());
  stop.Reset();
}

void Watchdog::Watch() {
  for (;;) {
    if (deadline->Passed()) return onLimit(Limit::time);
    int wait = deadline->WaitMs(kWatchMs);
    // With no process to watch, stop takes the place of fd, and its 1 is turned into the 2 that
    // means stop.
    int woke = ended >= 0                        ? WaitReadable(ended, stop.Get(), wait)
               : WaitReadable(stop.Get(), -1, wait) ? 2
                                                   : 0;
    if (woke == 2) return;
    if (woke == 1) {
      onEnded();
      // No limit is reported once the process has ended; the thread just waits for Stop.
      WaitReadable(stop.Get(), -1, -1);
      return;
    }
    if (scratchBytes && DiskUsage(dir) > scratchBytes) return onLimit(Limit::scratch);
  }
}
