/*
 * Reads a stream in pieces of up to 64 KiB into a memory file, counting the bytes, then rewinds
 * it.
 */
#include "driver/memory_copy.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "driver/platform.h"

Fd CopyToMemoryFile(ByteStream& from, const Deadline& deadline, uint64_t limitMegabytes,
                    std::string* complaint) {
  const uint64_t limit = limitMegabytes << 20;
  uint64_t held = 0;
  Fd fd(MemoryFile("quillon-input"));
  if (!fd.Valid()) {
    *complaint = std::string("cannot hold the input: ") + std::strerror(errno);
    return fd;
  }
  char buffer[1 << 16];
  ssize_t n;
  while ((n = from.Read(buffer, sizeof buffer, {-1, deadline.Descriptor()})) > 0) {
    held += static_cast<uint64_t>(n);
    // Checked before the write, so the file never outgrows the limit: 2 MB is 2 << 20 = 2097152
    // bytes, and exactly that many still pass.
    if (limit && held > limit) {
      *complaint = "memory limit of " + std::to_string(limitMegabytes) + " MB reached";
      return Fd();
    }
    if (!WriteAll(fd.Get(), buffer, static_cast<size_t>(n))) {
      *complaint = std::string("cannot hold the input: ") + std::strerror(errno);
      return Fd();
    }
  }
  if (n < 0) {
    *complaint = from.Failure();
    return Fd();
  }
  // The writes left the offset at the end, where a reader would find nothing.
  lseek(fd.Get(), 0, SEEK_SET);
  return fd;
}
