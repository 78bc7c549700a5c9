// Reading the glyph stream and running its glyphs together.
#include "reader/glyph_source.h"

#include <cmath>
#include <limits>
#include <string>

#include "reader/stream.h"

namespace {

constexpr size_t kBufferSize = 1 << 16;
constexpr double kPlaceScale = 100;
static_assert(kPlaceScale == 100, "ends are rounded to hundredths, as places come");
constexpr double kFineScale = 10000;
// A font's name is kept to this many bytes.
constexpr size_t kLongestName = 256;
// The prelude's bound on a coordinate, in hundredths, holds here too.
constexpr int64_t kLargestNumber = int64_t{1} << 50;
// No font is numbered, and no glyph has an id, past these.
constexpr int64_t kMostFonts = 1 << 20;
constexpr int64_t kMostGlyphs = 1 << 20;
// The advances of all fonts together stay within this many, so that the
// tables' memory has a bound whatever the stream says.
constexpr size_t kMostAdvances = size_t{1} << 24;
// A glyph whose origin is within this many ems of where the glyph before
// it ended goes into the same run: kerning and rounding move glyphs that
// little, and the word assembler would join them all the same.
constexpr double kTouchingEm = 0.01;
// The highest code point and the replacement character, which means unknown.
constexpr int64_t kLastCodePoint = 0x10FFFF;
constexpr int64_t kReplacement = 0xFFFD;
// A font's box sizes its lines when it stands this high, in ems, and no
// deeper than the deepest that sizes a line; else ascender and descender.
constexpr double kLowestBox = 0.5, kTallestBox = 4, kDeepestBox = 1.5;
// A font's box reaches this many of its ems from its lowest descender to
// its highest accent, as TeX's do.
constexpr double kBoxPerEm = 1.2;
// A font that gives neither: its lines' usual reach.
constexpr double kUsualDescent = -0.2, kUsualAscent = 0.8;

// What the Adobe glyph list puts in the private use area for the Symbol
// font's pieces of tall delimiters and its serif and sans signs, and its
// angle brackets, as the characters they are (the PostScript route reads
// the same glyphs so, by their names).
struct Remapped {
  char32_t from, to;
};
constexpr Remapped kGlyphListCharacters[] = {
    {0x2329, 0x27E8}, {0x232A, 0x27E9}, {0xF6D9, 0x00AE}, {0xF6DA, 0x00A9}, {0xF6DB, 0x2122},
    {0xF8E5, 0x203E}, {0xF8E6, 0x23D0}, {0xF8E7, 0x23AF}, {0xF8E8, 0x00AE}, {0xF8E9, 0x00A9},
    {0xF8EA, 0x2122}, {0xF8EB, 0x239B}, {0xF8EC, 0x239C}, {0xF8ED, 0x239D}, {0xF8EE, 0x23A1},
    {0xF8EF, 0x23A2}, {0xF8F0, 0x23A3}, {0xF8F1, 0x23A7}, {0xF8F2, 0x23A8}, {0xF8F3, 0x23A9},
    {0xF8F4, 0x23AA}, {0xF8F5, 0x23AE}, {0xF8F6, 0x239E}, {0xF8F7, 0x239F}, {0xF8F8, 0x23A0},
    {0xF8F9, 0x23A4}, {0xF8FA, 0x23A5}, {0xF8FB, 0x23A6}, {0xF8FC, 0x23AB}, {0xF8FD, 0x23AC},
    {0xF8FE, 0x23AD},
};

char32_t Remap(char32_t c) {
  for (const Remapped& r : kGlyphListCharacters)
    if (r.from == c) return r.to;
  return c;
}

// The characters of TeX's T1 codes where they are not printable ASCII:
// the quotes, dashes and ligatures below 32 and the letters from 192 on,
// most of them Latin-1's. pdfTeX's bitmap fonts are Type 3 fonts in T1
// whose glyph names say nothing, and the PDF library reads such a code as
// itself. Empty: a code T1 gives no character.
std::u32string TexT1(int64_t code) {
  switch (code) {
    case 0x10: return U"\u201C";
    case 0x11: return U"\u201D";
    case 0x15: return U"\u2013";
    case 0x16: return U"\u2014";
    case 0x1B: return U"ff";
    case 0x1C: return U"fi";
    case 0x1D: return U"fl";
    case 0x1E: return U"ffi";
    case 0x1F: return U"ffl";
    case 0xD7: return U"\u0152";
    case 0xDF: return U"SS";
    case 0xF7: return U"\u0153";
    case 0xFF: return U"\u00DF";
    default: return code >= 0xC0 && code < 0xFF ? std::u32string(1, static_cast<char32_t>(code))
                                                  : U"";
  }
}

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\r'; }

Pair Times(Pair v, double k) { return {v.x * k, v.y * k}; }


}  // namespace

size_t GlyphSource::FaceHash::operator()(const FaceKey& k) const {
  size_t h = static_cast<size_t>(k.font) * 31 + static_cast<size_t>(k.vertical);
  for (int64_t v : k.m) h = h * 1000003 ^ static_cast<size_t>(v);
  return h;
}

void GlyphSource::Read(int fd) {
  fd_ = fd;
  buffer_.reset(new char[kBufferSize]);
  data_ = buffer_.get();
  Run();
}

void GlyphSource::Read(std::string_view bytes) {
  data_ = bytes.data();
  len_ = bytes.size();
  Run();
}

int GlyphSource::Get() {
  if (pos_ < len_) [[likely]]
    return static_cast<unsigned char>(data_[pos_++]);
  return Refill();
}

int GlyphSource::Refill() {
  if (fd_ < 0) return EOF;
  return RefillFrom(fd_, buffer_.get(), kBufferSize, pos_, len_);
}

// One decimal integer after blanks, within the line.
int64_t GlyphSource::Number() {
  // Most numbers lie whole in the buffer, a blank before them: scanned in place.
  const char* p = data_ + pos_;
  const char* const end = data_ + len_;
  if (end - p > 24 && *p == ' ') {
    ++p;
    const bool negative = *p == '-';
    p += negative;
    if (static_cast<unsigned char>(*p - '0') < 10) {
      int64_t value = 0;
      const char* const first = p;
      while (static_cast<unsigned char>(*p - '0') < 10 && p - first < 17)
        value = value * 10 + (*p++ - '0');
      if (static_cast<unsigned char>(*p - '0') >= 10) {
        if (value > kLargestNumber) RejectReport("number too large");
        pos_ = static_cast<size_t>(p - data_);
        return negative ? -value : value;
      }
    }
  }
  return SlowNumber();
}

// The same, a byte at a time, across refills.
int64_t GlyphSource::SlowNumber() {
  int c;
  do c = Get();
  while (IsBlank(c));
  if (c == EOF) throw Truncated{};
  bool negative = c == '-';
  if (negative) c = Get();
  if (c == EOF) throw Truncated{};
  if (c < '0' || c > '9') RejectReport("number expected");
  int64_t value = 0;
  for (;;) {
    value = value * 10 + (c - '0');
    if (value > kLargestNumber) RejectReport("number too large");
    c = Get();
    if (c < '0' || c > '9') {
      if (c != EOF) --pos_;
      break;
    }
  }
  return negative ? -value : value;
}

void GlyphSource::EndOfLine() {
  int c;
  do c = Get();
  while (IsBlank(c));
  if (c == EOF) throw Truncated{};
  if (c != '\n') RejectReport("end of line expected");
}

void GlyphSource::Run() {
  while (!stopped_) {
    int c = Get();
    switch (c) {
      case EOF: EndPiece(); words_.EndText(); return;
      case 'G': ReadGlyph(); break;
      case 'W': ReadAdvance(); break;
      case 'S': ReadSpan(); break;
      case 'C': ReadMore(); break;
      case 'F': ReadFont(); break;
      case 'A': ReadReach(); break;
      case 'P': {
        double width = static_cast<double>(Number()) / 100;
        double height = static_cast<double>(Number()) / 100;
        EndOfLine();
        words_.PageSize({width, height});
        break;
      }
      case 'E': EndOfLine(); EndPage(); break;
      default: RejectReport("unknown directive");
    }
  }
}

void GlyphSource::ReadFont() {
  int64_t n = Number();
  if (n < 0 || n > kMostFonts || static_cast<size_t>(n) != fonts_.size())
    RejectReport("font out of order");
  FontInfo f;
  f.space = static_cast<double>(Number()) / kFineScale;
  f.ascent = static_cast<double>(Number()) / kFineScale;
  f.descent = static_cast<double>(Number()) / kFineScale;
  f.bottom = static_cast<double>(Number()) / kFineScale;
  f.top = static_cast<double>(Number()) / kFineScale;
  f.type3 = Number() != 0;
  // The name, to the line's end, after one blank; a long one is cut short.
  std::string& name = f.name;
  int c = Get();
  if (c == EOF) throw Truncated{};
  if (c != '\n' && c != ' ' && c != '\t' && name.size() < kLongestName)
    name.push_back(static_cast<char>(c));
  if (c != '\n') {
    while ((c = Get()) != '\n') {
      if (c == EOF) throw Truncated{};
      if (name.size() < kLongestName) name.push_back(static_cast<char>(c));
    }
  }
  f.notation = NotationFont(f.name);
  fonts_.push_back(std::move(f));
}

void GlyphSource::ReadReach() {
  int64_t n = Number();
  if (n < 0 || static_cast<size_t>(n) >= fonts_.size()) RejectReport("undefined font number");
  FontInfo& f = fonts_[static_cast<size_t>(n)];
  f.reachUp = static_cast<double>(Number()) / kFineScale;
  f.reachDown = static_cast<double>(Number()) / kFineScale;
  EndOfLine();
}

void GlyphSource::ReadSpan() {
  int64_t n = Number();
  if (n < 0 || static_cast<size_t>(n) >= fonts_.size()) RejectReport("undefined font number");
  int64_t m[4];
  for (int64_t& v : m) v = Number();
  int64_t vertical = Number();
  EndOfLine();
  font_ = &fonts_[static_cast<size_t>(n)];
  vertical_ = vertical != 0;
  face_ = &FaceFor(static_cast<int32_t>(n), m);
}

// A font under one matrix, as the word assembler measures it: its em, its
// word space and how far its lines reach, on the page.
const Face& GlyphSource::FaceFor(int32_t font, const int64_t (&matrix)[4]) {
  FaceKey key{font, vertical_, {matrix[0], matrix[1], matrix[2], matrix[3]}};
  if (auto found = faceIndex_.find(key); found != faceIndex_.end()) return *found->second;
  const FontInfo& info = fonts_[static_cast<size_t>(font)];
  Face& f = faces_.emplace_back();
  f.xUnit = {static_cast<double>(matrix[0]) / kFineScale,
             static_cast<double>(matrix[1]) / kFineScale};
  f.yUnit = {static_cast<double>(matrix[2]) / kFineScale,
             static_cast<double>(matrix[3]) / kFineScale};
  // A Type 3 font may draw its glyphs in units of its own, its matrix then
  // holding no size (matplotlib's through a PDF): a box many ems tall
  // gives its em.
  double units = 1;
  if (info.type3 && info.top - info.bottom > kTallestBox)
    units = (info.top - info.bottom) / kBoxPerEm;
  const auto sizes = [&](double bottom, double top) {
    const double height = (top - bottom) / units;
    return height >= kLowestBox && height <= kTallestBox && bottom <= 0 && top > 0;
  };
  double bottom = info.bottom, top = info.top;
  if (!sizes(bottom, top)) {
    bottom = info.descent, top = info.ascent;
    if (!sizes(bottom, top)) bottom = kUsualDescent * units, top = kUsualAscent * units;
  }
  bottom = std::max(bottom, -kDeepestBox * units);
  f.descent = Times(f.yUnit, bottom);
  f.ascent = Times(f.yUnit, top);
  // Words' boxes reach as far as the font's ascender and descender, where
  // it gives them, not its whole box.
  double descent = info.reachDown, ascent = info.reachUp;
  if (!sizes(descent, ascent)) descent = info.descent, ascent = info.ascent;
  if (!sizes(descent, ascent)) descent = bottom, ascent = top;
  f.textDescent = Times(f.yUnit, std::max(descent, -kDeepestBox * units));
  f.textAscent = Times(f.yUnit, ascent);
  f.name = info.name;
  f.notation = info.notation;
  f.em = std::hypot(f.yUnit.x, f.yUnit.y) * units;
  f.wordSpace = info.space > 0 ? info.space * std::hypot(f.xUnit.x, f.xUnit.y) : 0;
  f.placedExactly = true;
  faceIndex_.emplace(key, &f);
  return f;
}

void GlyphSource::ReadAdvance() {
  int64_t glyph = Number();
  int64_t advance = Number();
  EndOfLine();
  if (!font_) RejectReport("advance before any font");
  if (glyph < 0 || glyph > kMostGlyphs) RejectReport("glyph out of range");
  std::vector<double>& table = font_->advance[vertical_];
  if (static_cast<size_t>(glyph) >= table.size()) {
    advances_ += static_cast<size_t>(glyph) + 1 - table.size();
    if (advances_ > kMostAdvances) RejectReport("too many glyphs");
    table.resize(static_cast<size_t>(glyph) + 1, std::numeric_limits<double>::quiet_NaN());
  }
  table[static_cast<size_t>(glyph)] = static_cast<double>(advance) / kFineScale;
}

void GlyphSource::Character(int64_t cp, Text& text) {
  if (cp < 0) return;
  // The Basic Multilingual Plane in a table, the rest in a map.
  if (cp < 0x10000 && planeEntries_.empty()) planeEntries_.resize(0x10000);
  int32_t& entry = cp < 0x10000 ? planeEntries_[static_cast<size_t>(cp)] : entries_[cp];
  if (entry == 0) {
    if (cp > kLastCodePoint || !StandsForGlyph(static_cast<char32_t>(cp))) {
      entry = contract::kUnknownGlyph;
    } else {
      const char32_t c = Remap(static_cast<char32_t>(cp));
      entry = glyphs_.Register(&c, 1);
    }
  }
  glyphs_.TranslateEntry(entry, text);
}

void GlyphSource::TexCode(int64_t code, Text& text) {
  int32_t& entry = texEntries_[static_cast<uint8_t>(code)];
  if (entry == 0) {
    std::u32string cps = TexT1(code);
    entry = cps.empty() ? contract::kUnknownGlyph : glyphs_.Register(cps.data(), cps.size());
  }
  glyphs_.TranslateEntry(entry, text);
}

void GlyphSource::ReadGlyph() {
  Pair at{static_cast<double>(Number()) / kPlaceScale, static_cast<double>(Number()) / kPlaceScale};
  int64_t glyph = Number();
  int64_t cp = Number();
  EndOfLine();
  if (!face_) RejectReport("glyph before any font");
  const std::vector<double>& table = font_->advance[vertical_];
  if (glyph < 0 || static_cast<size_t>(glyph) >= table.size() || std::isnan(table[glyph]))
    RejectReport("glyph without an advance");
  const double advance = table[static_cast<size_t>(glyph)];
  // Across, a glyph moves down its font's y; along, by its x.
  const Pair move = vertical_ ? Times(face_->yUnit, -advance) : Times(face_->xUnit, advance);
  // The end in hundredths, as origins come: a glyph that starts where the
  // one before ends is not set back into it by a rounding error.
  const Pair end = Rounded({at.x + move.x, at.y + move.y});
  if (cp == ' ') {
    EndPiece();
    lastInPiece_ = false;
    return;
  }
  // A glyph without text painted where the one before it was, as the
  // layers of a colour glyph are, is part of that glyph.
  const bool layer = face_ == lastFace_ && at.x == lastOrigin_.x && at.y == lastOrigin_.y;
  lastFace_ = face_;
  lastOrigin_ = at;
  if (layer && (cp == kReplacement || (cp >= 0 && cp < ' '))) return;
  if (!piece_.empty()) {
    const double reach = kTouchingEm * face_->em;
    const double dx = at.x - pieceEnd_.x, dy = at.y - pieceEnd_.y;
    if (pieceFace_ != face_ || dx * dx + dy * dy > reach * reach) EndPiece();
  }
  if (piece_.empty()) {
    pieceStart_ = at;
    pieceFace_ = face_;
  }
  if (font_->type3 && cp == glyph && (cp < ' ' || cp > '~')) TexCode(cp, piece_);
  else Character(cp, piece_);
  pieceEnd_ = end;
  lastInPiece_ = true;
  if (piece_.bytes.size() >= WordAssembler::kLongestWord) EndPiece();
}

void GlyphSource::ReadMore() {
  int64_t cp = Number();
  EndOfLine();
  if (cp == ' ') return;
  if (lastInPiece_) Character(cp, piece_);
}

void GlyphSource::EndPiece() {
  if (piece_.empty()) return;
  words_.AddString(*pieceFace_, pieceStart_, pieceEnd_, piece_);
  piece_.clear();
}

void GlyphSource::EndPage() {
  EndPiece();
  lastInPiece_ = false;
  words_.EndPage();
  stopped_ = !pageEnded_();
  // No word of the page is pending now: its faces may go.
  faceIndex_.clear();
  faces_.clear();
  face_ = lastFace_ = nullptr;
  font_ = nullptr;
}
