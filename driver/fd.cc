/*
 * Holds the one place where a descriptor is closed, Fd::Reset, which destruction and move
 * assignment also go through, and makes close-on-exec pipes and copies.
 */
#include "driver/fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

void Fd::Reset(int to) {
  if (fd >= 0 && fd != to) {
    int saved = errno;
    close(fd);
    errno = saved;
  }
  fd = to;
}

bool MakePipe(Fd* read, Fd* write) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  read->Reset(ends[0]);
  write->Reset(ends[1]);
  return true;
}

Fd Duplicate(int fd) {
  return Fd(fcntl(fd, F_DUPFD_CLOEXEC, 0));
}
