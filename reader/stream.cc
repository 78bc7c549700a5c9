// Reading the report stream: the directive loop, numbers, and the tables
// of metrics, encodings and fonts.
#include "reader/ocr_ps.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "reader/glyphs.h"
#include "reader/reader.h"

namespace {

// A table of records by number; a null slot is empty.
template <typename Record>
using Table = std::vector<std::unique_ptr<Record>>;

constexpr size_t kInitialCapacity = 100;
// No stream numbers its fonts this far (numbers start again at every
// restore); past it a table would take more memory than it is worth.
constexpr int32_t kLargestNumber = 1 << 22;
// Positions and sizes, in hundredths: the prelude clamps what it writes to
// 10^15, text far off any page; past 2^50, which a double holds exactly, a
// number is no position.
constexpr int64_t kLargestCoordinate = int64_t{1} << 50;
// A font box mapped to the page that is less high than this many device
// units is rebuilt from the font's widest character.
constexpr double kMinFontHeight = 1.1;
// Rebuilt boxes reach this far below and above the baseline, as fractions
// of the widest character.
constexpr double kRebuiltBottom = -0.3;
constexpr double kRebuiltTop = 0.9;

int t;  // the report stream's descriptor

Table<MetricsRecord> metricsTable;
Table<EncodingVector> encodingTable;
Table<FontRecord> fontTable;

// Our own buffer over the descriptor: stdio's per-character calls and
// ungetc cost more than all the rest of the reading.
char buffer[1 << 16];
size_t pos, len;

int Refill() {
  ssize_t n;
  do n = read(t, buffer, sizeof buffer);
  while (n < 0 && errno == EINTR);
  pos = len = 0;
  if (n <= 0) return EOF;
  len = static_cast<size_t>(n);
  pos = 1;
  return static_cast<unsigned char>(buffer[0]);
}

// Gives back the character just read; it is still in the buffer.
void Unread(int c) {
  if (c != EOF) --pos;
}

// Slot n of the table, made to exist; the capacity doubles past n.
template <typename Record>
std::unique_ptr<Record>& Grow(Table<Record>& table, int32_t n) {
  if (n > kLargestNumber) crash("number too large");
  if (static_cast<size_t>(n) >= table.size()) table.resize(2 * static_cast<size_t>(n));
  return table[n];
}

template <typename Record>
void Reset(Table<Record>& table) {
  table.clear();
  table.resize(kInitialCapacity);
}

template <typename Record>
Record& Slot(Table<Record>& table, int32_t n) {
  auto& slot = Grow(table, n);
  if (!slot) slot = std::make_unique<Record>();
  return *slot;
}

template <typename Record>
Record* Filled(const Table<Record>& table, int32_t n) {
  return n >= 0 && static_cast<size_t>(n) < table.size() ? table[n].get() : nullptr;
}

// An encoding that names none of the letters (its glyph names mean nothing
// to us) is taken as Latin-1 itself for its unknown names.
void ReadAsLatin1(EncodingVector& v) {
  bool noLetters = std::all_of(v.begin() + 'a', v.begin() + 'z' + 1,
                               [](int32_t g) { return g == kUnknownGlyph; });
  if (noLetters)
    for (int c = 0; c < 256; ++c)
      if (v[c] == kUnknownGlyph) v[c] = kRawCodeFirst + c;
}

double WidestAdvance(const MetricsRecord& m) {
  double widest = 0;
  for (const Pair& w : m.widths) widest = std::max(widest, w.x);
  return widest;
}

void ParseMetrics() {
  int32_t n = ReadInt();
  if (n < 0) crash("negative metric number");
  MetricsRecord& m = Slot(metricsTable, n);
  Pair lowerLeft = ParsePair();
  Pair upperRight = ParsePair();
  m.bbox = {lowerLeft.x, lowerLeft.y, upperRight.x, upperRight.y};
  for (Pair& w : m.widths) w = ParsePair();
  if (m.bbox == std::array<double, 4>{}) {
    double right = WidestAdvance(m);
    m.bbox = {0, kRebuiltBottom * right, right, kRebuiltTop * right};
  }
}

void ParseEncoding() {
  int32_t e = ReadInt();
  int32_t n = ReadInt();
  if (e < 0) crash("negative encoding number");
  if (n > 256) crash("too many glyph indexes");
  EncodingVector& v = Slot(encodingTable, e);
  for (int c = 0; c < 256; ++c) {
    int32_t g = c < n ? ReadInt() : kUnknownGlyph;
    // The reader's own entries (raw codes, characters from QU) are not the
    // stream's to give: such a value stops it when a string uses it.
    v[c] = (g >= 0 && g < kGlyphCount) || g == kUnknownGlyph ? g : -1;
  }
  ReadAsLatin1(v);
}

// The characters of glyphs whose names are outside the glyph table, for an
// encoding that QE has just given: "QU e k", then k times a code, a count
// n (1 to kMaxCharacters) and n Unicode characters.
constexpr int32_t kMaxCharacters = 8;

void ParseUnicodes() {
  int32_t e = ReadInt();
  int32_t k = ReadInt();
  EncodingVector* v = Filled(encodingTable, e);
  if (!v) crash("undefined encoding number");
  if (k < 0 || k > 256) crash("too many glyph indexes");
  for (int32_t i = 0; i < k; ++i) {
    int32_t c = ReadInt();
    int32_t n = ReadInt();
    if (c < 0 || c > 255 || n < 1 || n > kMaxCharacters) crash("bad character entry");
    char32_t cps[kMaxCharacters];
    for (int32_t j = 0; j < n; ++j) {
      int32_t cp = ReadInt();
      if (cp <= 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) crash("bad character entry");
      cps[j] = static_cast<char32_t>(cp);
    }
    (*v)[c] = UnicodeGlyph(cps, static_cast<size_t>(n));
  }
  // Names that say what the letters are: the codes are no longer Latin-1.
  for (int32_t& g : *v)
    if (g >= kRawCodeFirst && g < kRawCodeFirst + 256) g = kUnknownGlyph;
  ReadAsLatin1(*v);
}

// The em of a font is a thousand character units, except in bitmap fonts,
// whose units are pixels: a box less than 1/kBoxesPerPixelEm of the em
// high marks one, and its em is taken from the box, which in TeX's fonts
// reaches kBoxPerEm of the em from the lowest descender to the highest
// accent.
constexpr double kBoxesPerPixelEm = 2;
constexpr double kBoxPerEm = 1.2;
// Glyph indexes of the names that the prelude takes for a font's space.
constexpr int32_t kSpaceGlyph = 32;
constexpr int32_t kG20Glyph = 572;

Pair Scaled(Pair v, double factor) {
  return {v.x * factor / 1000, v.y * factor / 1000};
}

// How high the font's box stands across its own baseline. Level text
// keeps the page's y, from the top down to the bottom; text that runs any
// other way, whose box the page's y finds empty or upside down, is
// measured across its baseline, whichever side is up.
double BoxHeight(const FontRecord& f) {
  double dx = f.descent.x - f.ascent.x, dy = f.descent.y - f.ascent.y;
  double em = std::sqrt(f.xUnit.x * f.xUnit.x + f.xUnit.y * f.xUnit.y);
  if (Level(f.xUnit) || em == 0 || !std::isfinite(em)) return dy;
  return std::abs(f.xUnit.x * dy - f.xUnit.y * dx) / em;
}

void ParseFont() {
  int32_t n = ReadInt();
  if (n < 0) crash("negative font number");
  FontRecord& f = Slot(fontTable, n);
  f.xUnit = ParsePair();
  f.yUnit = ParsePair();
  f.encoding = ReadInt();
  if (!Filled(encodingTable, f.encoding)) crash("undefined encoding number");
  f.metrics = ReadInt();
  const MetricsRecord* m = Filled(metricsTable, f.metrics);
  if (!m) crash("undefined metric number");
  f.descent = Scaled(f.yUnit, m->bbox[1]);
  f.ascent = Scaled(f.yUnit, m->bbox[3]);
  if (BoxHeight(f) < kMinFontHeight) {
    double widest = WidestAdvance(*m);
    f.descent = Scaled(f.yUnit, kRebuiltBottom * widest);
    f.ascent = Scaled(f.yUnit, kRebuiltTop * widest);
  }
  // What a word space is in this font, for joining: its space character's
  // advance on the page (the first code the prelude cuts strings at), and
  // its em.
  const EncodingVector& e = *Filled(encodingTable, f.encoding);
  auto space = std::find_if(e.begin(), e.end(),
                            [](int32_t g) { return g == kSpaceGlyph || g == kG20Glyph; });
  f.wordSpace = 0;
  if (space != e.end()) {
    const Pair& w = m->widths[space - e.begin()];
    f.wordSpace = std::hypot((w.x * f.xUnit.x + w.y * f.yUnit.x) / 1000,
                             (w.x * f.xUnit.y + w.y * f.yUnit.y) / 1000);
  }
  f.em = std::hypot(f.yUnit.x, f.yUnit.y);
  double height = std::hypot(f.ascent.x - f.descent.x, f.ascent.y - f.descent.y);
  if (height * kBoxesPerPixelEm < f.em) f.em = height / kBoxPerEm;
}

void Init(int in, std::FILE* text) {
  t = in;
  pos = len = 0;
  InitWords(text);
  ResetGlyphs();
  Reset(metricsTable);
  Reset(encodingTable);
  Reset(fontTable);
}

void Read() {
  for (;;) {
    int c = Next();
    if (c == EOF) return;
    if (c != 'Q') continue;
    switch (Next()) {
      case 'M': ParseMetrics(); break;
      case 'E': ParseEncoding(); break;
      case 'F': ParseFont(); break;
      case 'U': ParseUnicodes(); break;
      case 'S': ParseString(); break;
      case 'P': EndPage(); break;
      case 'C': crash("unexpected copypage");
      case EOF: return;
      default: break;  // QZ, and a Q before any other byte
    }
  }
}

}  // namespace

int Next() {
  if (pos < len) [[likely]]
    return static_cast<unsigned char>(buffer[pos++]);
  return Refill();
}

int NextInDirective() {
  int c = Next();
  if (c == EOF) throw Truncated{};
  return c;
}

namespace {

// One decimal integer after optional white space, at most limit away from 0.
int64_t ReadNumber(int64_t limit) {
  int c;
  do c = NextInDirective();
  while (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f');
  bool negative = c == '-';
  if (negative || c == '+') c = NextInDirective();
  if (c < '0' || c > '9') crash("number expected");
  int64_t value = 0;
  for (; c >= '0' && c <= '9'; c = Next()) {
    value = value * 10 + (c - '0');
    if (value > limit + negative) crash("number too large");
  }
  Unread(c);
  return negative ? -value : value;
}

}  // namespace

int32_t ReadInt() {
  return static_cast<int32_t>(ReadNumber(std::numeric_limits<int32_t>::max()));
}

Pair ParsePair() {
  Pair p;
  p.x = static_cast<double>(ReadNumber(kLargestCoordinate)) / 100.0;
  p.y = static_cast<double>(ReadNumber(kLargestCoordinate)) / 100.0;
  return p;
}

void crash(const char* message) {
  throw Malformed{message};
}

FilterResult Filter(int in, std::FILE* text, Charset charset) {
  SetCharset(charset);
  Init(in, text);
  try {
    Read();
  } catch (const Truncated&) {
    return {StreamEnd::truncated, ""};
  } catch (const Malformed& m) {
    return {StreamEnd::malformed, m.message};
  }
  EndText();
  return {StreamEnd::complete, ""};
}

const MetricsRecord* LookupMetrics(int32_t n) { return Filled(metricsTable, n); }
const EncodingVector* LookupEncoding(int32_t n) { return Filled(encodingTable, n); }
const FontRecord* LookupFont(int32_t n) { return Filled(fontTable, n); }
size_t MetricsCapacity() { return metricsTable.size(); }
size_t EncodingCapacity() { return encodingTable.size(); }
size_t FontCapacity() { return fontTable.size(); }
