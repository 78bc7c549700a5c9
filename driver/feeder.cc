/*
 * Pumps a byte stream into a pipe from a thread of its own. Start puts everything Copy uses in
 * place before it launches the thread. Copy waits under both the stop event and the deadline,
 * tells the failures that are its own through failed, and closes target so that the reader sees
 * the end. Stop ends the thread before it resets the descriptors the thread uses.
 */
#include "driver/feeder.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "driver/platform.h"

bool Feeder::Start(std::unique_ptr<ByteStream> from, Fd to, const Deadline& time,
                   std::function<void(FeedFailure)> onFailure) {
  source = std::move(from);
  failed = std::move(onFailure);
  target = std::move(to);
  deadline = time.Descriptor();
  stop.Reset(eventfd(0, EFD_CLOEXEC));
  // Non-blocking, so that a full pipe gives EAGAIN and the wait happens in poll, where stop and
  // deadline can end it.
  if (!stop.Valid() || fcntl(target.Get(), F_SETFL, O_NONBLOCK) != 0) return false;
  thread = std::thread(&Feeder::Copy, this);
  return true;
}

void Feeder::Copy() {
  char buffer[1 << 16];
  StopWhen when{stop.Get(), deadline};
  // Stopped by the deadline rather than by Stop: the job's time is up.
  auto timeUp = [&] {
    pollfd p = {stop.Get(), POLLIN, 0};
    return poll(&p, 1, 0) == 0;
  };
  for (;;) {
    ssize_t n = source->Read(buffer, sizeof buffer, when);
    if (n < 0) {
      if (!source->Stopped())
        failed(FeedFailure::unreadable);
      else if (timeUp())
        failed(FeedFailure::timeUp);
    }
    if (n <= 0) break;
    for (const char* p = buffer; n > 0;) {
      ssize_t w = write(target.Get(), p, static_cast<size_t>(n));
      if (w > 0) {
        p += w;
        n -= w;
        continue;
      }
      if (w < 0 && errno == EINTR) continue;
      // A full pipe: wait until the producer reads, or we are stopped.
      pollfd fds[3] = {{target.Get(), POLLOUT, 0}, {stop.Get(), POLLIN, 0}, {deadline, POLLIN, 0}};
      // Only EAGAIN reaches poll; any other error, such as EPIPE, leaves all revents at 0 and
      // falls through without a report.
      if (w < 0 && errno == EAGAIN && (poll(fds, 3, -1) >= 0 || errno == EINTR) &&
          !fds[1].revents && !fds[2].revents)
        continue;
      // When both have fired Stop wins, and nothing is told.
      if (!fds[1].revents && fds[2].revents) failed(FeedFailure::timeUp);
      n = -1;  // the producer went away, or we were stopped
      break;
    }
    // n is 0 when the whole block went out, -1 when the copy was given up.
    if (n < 0) break;
  }
  target.Reset();
}

void Feeder::Stop() {
  StopThread(thread, stop.Get());
  stop.Reset();
  target.Reset();
}

std::string Feeder::Failure() const {
  if (!source || source->Stopped()) return "";
  return source->Failure();
}
