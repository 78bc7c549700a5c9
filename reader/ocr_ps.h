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
  // Complete also when the reader stopped after the last page asked for
  // (lastPageReached), with the rest of the stream unread.
  StreamEnd end;
  // For a malformed stream "malformed report from the interpreter: " and
  // what was wrong, else "".
  std::string message;
  // The document painted text that the stream could not report (in a
  // composite font).
  bool unreadText = false;
  // The pages that the stream ended, those dropped before the first page
  // asked for included; text after the last page end is on no page ended.
  int pages = 0;
  // The last page asked for ended, and the reader stopped there.
  bool lastPageReached = false;
  // Some word was written: a document that paints no text (a scan without
  // its text, a drawing) writes none.
  bool wroteText = false;
};

// How the text is written: its character set, whether each page is laid
// out on a character grid (indentation and columns kept) rather than read
// as words and lines, and which pages are: firstPage to lastPage, counted
// from 1 (0: to the end). The pages before firstPage are dropped, and the
// reader stops as soon as lastPage has ended.
// What is written: the text, or where each word stands (reader/boxes.h),
// as tab-separated values or JSON Lines (always in UTF-8); not laid out.
enum class OutputForm { text, tsv, json };

struct ConvertOptions {
  Charset charset = Charset::latin1;
  bool layout = false;
  int firstPage = 1;
  int lastPage = 0;
  OutputForm form = OutputForm::text;
};

// Reads the report stream from descriptor in to its end, or to the end of
// the last page asked for, and writes the text to out in charset. The
// caller decides how the program ends on a truncated or malformed stream,
// and stops the writer of one that the reader left unread.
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
