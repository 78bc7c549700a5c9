// Feeds arbitrary bytes to the reader as a report stream, in both character
// sets, through a descriptor and from memory, and laid out on the grid with
// some pages dropped: every input must end as complete, truncated or
// malformed, with no memory fault.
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
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ConvertReport(bytes, sink, Charset::utf8);
  ConvertReport(bytes, sink,
                ConvertOptions{.charset = Charset::utf8, .layout = true, .firstPage = 2,
                               .lastPage = 3});
  return 0;
}
