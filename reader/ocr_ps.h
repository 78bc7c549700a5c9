#pragma once
// The converter's side of the report stream: reads the directives that the
// reporting prelude prints, keeps the font tables they introduce and writes
// the page text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "stream_contract.h"

// One glyph index for each character code of a font: the stream's, or
// one the reader gives a code read as Latin-1 or a glyph the stream gave
// by its characters (QU).
using EncodingVector = std::array<int32_t, 256>;

// The glyph index of a name that the prelude's glyph table lacks.
constexpr int32_t kUnknownGlyph = contract::kUnknownGlyph;

struct Pair {
  double x, y;
};

// What one QM introduces, in character units.
struct MetricsRecord {
  std::array<double, 4> bbox;  // left, bottom, right, top
  std::array<Pair, 256> widths;
};

// What one QF introduces, in reporting (device) units.
struct FontRecord {
  Pair xUnit, yUnit;  // images of character-space (1000, 0) and (0, 1000)
  int32_t encoding, metrics;
  Pair descent, ascent;  // baseline to the bottom and to the top of the font's box
  double wordSpace;      // length of its space character's advance; 0 when it has none
  double em;             // its em: |yUnit|, or from the box's height in bitmap fonts
};

// How a report stream ended.
enum class StreamEnd {
  complete,   // end of file between directives
  truncated,  // end of file inside a directive
  malformed,  // the stream broke the format; see FilterResult::message
};

struct FilterResult {
  StreamEnd end;
  const char* message;  // the fatal message for a malformed stream, else ""
};

// The character set of the text written.
enum class Charset { latin1, utf8 };

// UTF-8 when the locale's character set is UTF-8, else ISO Latin-1. Sets
// the program's LC_CTYPE from the environment.
Charset LocaleCharset();

// Reads the report stream from descriptor in to its end and writes the text
// to out in charset. The caller decides how the program ends on a truncated
// or malformed stream.
FilterResult Filter(int in, std::FILE* out, Charset charset = Charset::latin1);

// What crash throws; Filter catches it and returns its message.
struct Malformed {
  const char* message;
};

// Stops reading the current stream as malformed, with one of the fixed
// messages. Used by every part of the reader.
[[noreturn]] void crash(const char* message);

// The current job's tables, as the last Filter left them: the record for
// number n, or nullptr when no directive introduced it.
const MetricsRecord* LookupMetrics(int32_t n);
const EncodingVector* LookupEncoding(int32_t n);
const FontRecord* LookupFont(int32_t n);
// Slots the tables hold (they start at 100 and grow to twice a number past them).
size_t MetricsCapacity();
size_t EncodingCapacity();
size_t FontCapacity();

// 1 when the vectors (a, b) and (c, e) lie on one line through the origin.
int SameDirection(double a, double b, double c, double e);
