#pragma once
// Small in-memory files and pipes for the driver's unit tests.
#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "driver/fd.h"
#include "driver/platform.h"

namespace test_support {

// A memory file holding bytes, at its start.
inline Fd MemoryWith(const std::string& bytes) {
  Fd fd(MemoryFile("test"));
  WriteAll(fd.Get(), bytes.data(), bytes.size());
  lseek(fd.Get(), 0, SEEK_SET);
  return fd;
}

struct Pipe {
  Fd read, write;
  Pipe() { MakePipe(&read, &write); }
};

// A pipe that holds bytes; its writing end is kept open unless closed.
inline Pipe PipeWith(const std::string& bytes, bool close) {
  Pipe p;
  WriteAll(p.write.Get(), bytes.data(), bytes.size());
  if (close) p.write.Reset();
  return p;
}

// Everything readable from fd up to its end.
inline std::string ReadAll(int fd) {
  std::string all;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) all.append(buffer, static_cast<size_t>(n));
  return all;
}

inline std::string PathOf(const Fd& fd) {
  return "/dev/fd/" + std::to_string(fd.Get());
}

// Bytes that do not compress, from a fixed seed.
inline std::string Noise(size_t size) {
  std::string bytes;
  uint32_t x = 2463534242u;
  for (size_t i = 0; i < size; ++i) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    bytes += static_cast<char>(x);
  }
  return bytes;
}

// The bytes compressed with libarchive's gzip, bzip2, xz or zstd filter.
inline std::string Compressed(const char* filter, const std::string& bytes) {
  struct archive* a = archive_write_new();
  archive_write_add_filter_by_name(a, filter);
  archive_write_set_format_raw(a);
  archive_write_set_bytes_in_last_block(a, 1);
  std::vector<char> out(bytes.size() + 4096);
  size_t used = 0;
  archive_write_open_memory(a, out.data(), out.size(), &used);
  struct archive_entry* entry = archive_entry_new();
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
  archive_write_header(a, entry);
  archive_write_data(a, bytes.data(), bytes.size());
  archive_entry_free(entry);
  archive_write_close(a);
  archive_write_free(a);
  return std::string(out.data(), used);
}

}  // namespace test_support
