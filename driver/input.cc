#include "driver/input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "driver/platform.h"

// Until a FIFO has bytes, or a writer that came and went: without one a
// read of it would end at once. Then it is read as any stream is.
bool Input::AwaitWriter(int fd, const Deadline& deadline, std::string* complaint) {
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
    int woke;
    while ((woke = WaitReadable(fd, deadline.Descriptor(), -1)) < 0 && errno == EINTR) {
    }
    if (woke != 1) {
      timedOut = woke == 2;
      if (!timedOut) *complaint = std::string("cannot read: ") + std::strerror(errno);
      return false;
    }
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    *complaint = std::string("cannot open: ") + std::strerror(errno);
    return false;
  }
  return true;
}

bool Input::Open(const std::string& file, const Deadline& deadline, std::string* complaint,
                 uint64_t memoryMegabytes) {
  if (file.empty()) {
    fd = STDIN_FILENO;
  } else {
    // Opened without waiting, so that a FIFO with no writer waits below,
    // under the deadline, rather than in open().
    owned.Reset(open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!owned.Valid()) {
      *complaint = std::string("cannot open: ") + std::strerror(errno);
      return false;
    }
    fd = owned.Get();
    if (!AwaitWriter(fd, deadline, complaint)) return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    *complaint = std::string("cannot open: ") + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    *complaint = std::string("cannot open: ") + std::strerror(EISDIR);
    return false;
  }
  // Standard input is read from where it stands, like any stream.
  regular = S_ISREG(st.st_mode) && owned.Valid();
  std::string head;
  if (regular) {
    head.resize(kLookAhead);
    ssize_t n = pread(fd, head.data(), kLookAhead, 0);
    if (n < 0) {
      *complaint = std::string("cannot read: ") + std::strerror(errno);
      return false;
    }
    head.resize(static_cast<size_t>(n));
  }
  // What is no regular file may keep its first bytes back for ever.
  StopWhen when{-1, deadline.Descriptor()};
  // A look that fails once the deadline has passed was cut short by it.
  auto stopped = [&] {
    timedOut = deadline.Passed();
    return false;
  };
  if (!regular && !LookAhead(*RawStream(fd, ""), &head, complaint, when)) return stopped();
  compression = CompressionOf(head);
  if (compression == Compression::none) {
    pdf = IsPdfHeader(head);
    // A regular file is read from its start; the bytes looked at stay.
    stream = RawStream(fd, regular ? "" : head);
    return true;
  }
  if (regular && lseek(fd, 0, SEEK_SET) != 0) {
    *complaint = std::string("cannot read: ") + std::strerror(errno);
    return false;
  }
  auto decoded = DecodedStream(RawStream(fd, regular ? "" : head), compression, when, complaint,
                               memoryMegabytes);
  std::string plain;
  if (!decoded || !LookAhead(*decoded, &plain, complaint, when)) return stopped();
  pdf = IsPdfHeader(plain);
  stream = PrefixedStream(plain, std::move(decoded));
  return true;
}
