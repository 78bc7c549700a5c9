#pragma once
// The converter's side of the report stream: reads the directives that the
// reporting prelude prints and writes the page text.
#include <cstdio>
#include <string>
#include <string_view>

#include "reader/text.h"

// How a report stream ended.
enum class StreamEnd {
  complete,   // end of file between directives
  truncated,  // end of file inside a directive
  malformed,  // the stream broke the format; see ReportResult::message
};

struct ReportResult {
  StreamEnd end;
  // For a malformed stream "malformed report from the interpreter: " and
  // what was wrong, else "".
  std::string message;
  // The document painted text that the stream could not report (in a
  // composite font).
  bool unreadText = false;
};

// How the text is written: its character set, and whether each page is
// laid out on a character grid (indentation and columns kept) rather than
// read as words and lines.
struct ConvertOptions {
  Charset charset = Charset::latin1;
  bool layout = false;
};

// Reads the report stream from descriptor in to its end and writes the text
// to out in charset. The caller decides how the program ends on a truncated
// or malformed stream.
ReportResult ConvertReport(int in, std::FILE* out, Charset charset = Charset::latin1);
// The same for a stream held in memory.
ReportResult ConvertReport(std::string_view stream, std::FILE* out,
                           Charset charset = Charset::latin1);
// The same with options.
ReportResult ConvertReport(int in, std::FILE* out, const ConvertOptions& options);
ReportResult ConvertReport(std::string_view stream, std::FILE* out,
                           const ConvertOptions& options);

// Reads the glyph stream of quillon-pdf (see reader/glyph_source.h) from
// descriptor in, or from memory, to its end and writes the text to out.
ReportResult ConvertGlyphs(int in, std::FILE* out, const ConvertOptions& options);
ReportResult ConvertGlyphs(std::string_view stream, std::FILE* out, const ConvertOptions& options);

// The names by which the driver knows the reader.
using FilterResult = ReportResult;
inline ReportResult Filter(int in, std::FILE* out, Charset charset = Charset::latin1) {
  return ConvertReport(in, out, charset);
}
inline ReportResult Filter(int in, std::FILE* out, const ConvertOptions& options) {
  return ConvertReport(in, out, options);
}
