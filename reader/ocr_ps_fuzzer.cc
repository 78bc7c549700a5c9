// Feeds arbitrary bytes to the reader, as a report stream and as a glyph
// stream, in both character sets, as words and laid out on the grid with
// some pages dropped, or as word boxes in TSV and JSON, through a
// descriptor and from memory: every input
// must end as complete, truncated or malformed, with no memory fault.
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
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Which way each run goes comes from the first byte, so that every input
  // is read both from a descriptor and from memory.
  // The next two bits choose the forms, the text most often.
  const int way = size > 0 ? data[0] & 15 : 0;
  const ConvertOptions options{.charset = way & 1 ? Charset::utf8 : Charset::latin1,
                               .layout = (way & 2) != 0,
                               .form = (way & 12) == 4 ? OutputForm::tsv : OutputForm::text};
  const ConvertOptions other{.charset = way & 1 ? Charset::latin1 : Charset::utf8,
                             .layout = (way & 2) == 0,
                             .firstPage = 2,
                             .lastPage = 3,
                             .form = (way & 12) == 8 ? OutputForm::json : OutputForm::text};
  lseek(stream, 0, SEEK_SET);
  ConvertReport(stream, sink, options);
  ConvertReport(bytes, sink, other);
  lseek(stream, 0, SEEK_SET);
  ConvertGlyphs(stream, sink, other);
  ConvertGlyphs(bytes, sink, options);
  return 0;
}
