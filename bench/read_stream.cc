// The reader alone, once, for a profiler: reads a recorded report stream,
// or with -glyphs a glyph stream of quillon-pdf, from standard input and
// writes its text on standard output.
// Usage: read_stream [-glyphs] [-utf8] [-layout] < STREAM > TEXT
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "reader/ocr_ps.h"

int main(int argc, char** argv) {
  ConvertOptions options;
  bool glyphs = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-glyphs") == 0) {
      glyphs = true;
    } else if (std::strcmp(argv[i], "-utf8") == 0) {
      options.charset = Charset::utf8;
    } else if (std::strcmp(argv[i], "-layout") == 0) {
      options.layout = true;
    } else {
      std::fputs("usage: read_stream [-glyphs] [-utf8] [-layout] < STREAM > TEXT\n", stderr);
      return 2;
    }
  }
  ReportResult r = glyphs ? ConvertGlyphs(STDIN_FILENO, stdout, options)
                          : ConvertReport(STDIN_FILENO, stdout, options);
  if (!r.message.empty()) std::fprintf(stderr, "%s\n", r.message.c_str());
  return r.end == StreamEnd::complete ? 0 : 1;
}
