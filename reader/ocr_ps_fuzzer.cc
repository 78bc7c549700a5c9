// Feeds arbitrary bytes to the reader as a report stream, in both character
// sets, through a descriptor and from memory: every input must end as
// complete, truncated or malformed, with no memory fault.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "reader/ocr_ps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::FILE* sink = std::fopen("/dev/null", "w");
  static int stream = memfd_create("stream", 0);
  if (ftruncate(stream, 0) != 0 || pwrite(stream, data, size, 0) != static_cast<ssize_t>(size))
    return 0;
  lseek(stream, 0, SEEK_SET);
  ConvertReport(stream, sink, Charset::latin1);
  ConvertReport(std::string_view(reinterpret_cast<const char*>(data), size), sink, Charset::utf8);
  return 0;
}
