// Glyph translation: the renderings of the glyph table's parts in both
// character sets.
#include "reader/glyphs.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "reader/letters.h"
#include "reader/encode.h"

namespace {

using Packed = GlyphTranslator::Packed;

// Where the parts of the prelude's glyph table begin.
constexpr uint32_t kSpecialFirst = 256;  // the further Times-Roman names
constexpr uint32_t kDvipsFirst = contract::kDvipsFirst;  // one-character names, codes 0 to 127
constexpr uint32_t kHighCharFirst = kDvipsFirst + 128;   // one-character names, codes 128 to 255
constexpr uint32_t kTTFirst = contract::kTtLowerFirst;   // "G00" to "Gff"
constexpr uint32_t kTTUpperFirst = contract::kTtUpperFirst;  // "G00" to "GFF"
constexpr uint32_t kOldDviFirst = contract::kOldDviFirst;    // "0" to "127"
constexpr uint32_t kGlyphCount = contract::kGlyphCount;
static_assert(contract::kLatinCount == kDvipsFirst && kTTFirst == kHighCharFirst + 128 &&
              kTTUpperFirst == kTTFirst + 256 && kOldDviFirst == kTTUpperFirst + 256 &&
              kGlyphCount == kOldDviFirst + contract::kOldDviCount);

// TrueType codes that the Windows character set fills with typography.
constexpr uint32_t kTTSpecialFirst = 130;
constexpr uint32_t kTTSpecialLast = 159;

// Each glyph has a rendering in ISO Latin-1, given in the tables below, and
// the Unicode character that it is, in the tables after them. Latin-1 has
// no control bytes: accents alone are their printable forms, and a letter
// with an accent that Latin-1 lacks is its letter.

// Renderings of glyph indices 256 to 283, row = index - 256.
constexpr std::string_view SpecialGlyphs[] = {
    "''",       // 256 quotedblright
    "S",        // 257 Scaron
    "+",        // 258 dagger
    "<",        // 259 guilsinglleft
    "Z",        // 260 Zcaron
    "#",        // 261 daggerdbl
    "L",        // 262 Lslash
    "...",      // 263 ellipsis
    ">",        // 264 guilsinglright
    "oe",       // 265 oe
    "fi",       // 266 fi
    ".",        // 267 bullet
    "o/oo",     // 268 perthousand
    "''",       // 269 quotedblbase
    "--",       // 270 endash
    "---",      // 271 emdash
    "^TM",      // 272 trademark
    "f",        // 273 florin
    "l",        // 274 lslash
    "s",        // 275 scaron
    "Y",        // 276 Ydieresis
    "fl",       // 277 fl
    "/",        // 278 fraction
    "``",       // 279 quotedblleft
    "'",        // 280 quotesinglbase
    "'",        // 281 quotesingle
    "z",        // 282 zcaron
    "OE",       // 283 OE
};

// Renderings of TrueType codes 130 to 159, row = code - 130.
constexpr std::string_view TTSpecialGlyphs[] = {
    "'",        // 130
    "f",        // 131
    "''",       // 132
    "...",      // 133
    "+",        // 134
    "#",        // 135
    "^",        // 136
    "o/oo",     // 137
    "S",        // 138
    "<",        // 139
    "OE",       // 140
    "#",        // 141
    "#",        // 142
    "#",        // 143
    "#",        // 144
    "`",        // 145
    "'",        // 146
    "``",       // 147
    "''",       // 148
    ".",        // 149
    "--",       // 150
    "---",      // 151
    "~",        // 152
    "^TM",      // 153
    "s",        // 154
    ">",        // 155
    "oe",       // 156
    "#",        // 157
    "#",        // 158
    "Y",        // 159
};

// Renderings of the 128 codes of TeX's text fonts, for both of the names
// that DVI converters give them; row = code.
constexpr std::string_view DvipsGlyphs[] = {
    "\\Gamma",    // 0
    "\\Delta",    // 1
    "\\Theta",    // 2
    "\\Lambda",   // 3
    "\\Xi",       // 4
    "\\Pi",       // 5
    "\\Sigma",    // 6
    "\\Upsilon",  // 7
    "\\Phi",      // 8
    "\\Psi",      // 9
    "\\Omega",    // 10
    "ff",         // 11
    "fi",         // 12
    "fl",         // 13
    "ffi",        // 14
    "ffl",        // 15
    "i",          // 16
    "j",          // 17
    "`",          // 18
    "'",          // 19
    "#",          // 20, caron
    "#",          // 21, breve
    "\xAF",       // 22, macron
    "\xB0",       // 23, ring
    "\xB8",       // 24, cedilla
    "\xDF",       // 25
    "ae",         // 26
    "oe",         // 27
    "\xF8",       // 28
    "AE",         // 29
    "OE",         // 30
    "\xD8",       // 31
    "/",          // 32
    "!",          // 33
    "''",         // 34
    "#",          // 35
    "$",          // 36
    "%",          // 37
    "&",          // 38
    "'",          // 39
    "(",          // 40
    ")",          // 41
    "*",          // 42
    "+",          // 43
    ",",          // 44
    "\xAD",       // 45, made "-" by the hyphen rule
    ".",          // 46
    "/",          // 47
    "0",          // 48
    "1",          // 49
    "2",          // 50
    "3",          // 51
    "4",          // 52
    "5",          // 53
    "6",          // 54
    "7",          // 55
    "8",          // 56
    "9",          // 57
    ":",          // 58
    ";",          // 59
    "!",          // 60, inverted in TeX
    "=",          // 61
    "?",          // 62, inverted in TeX
    "?",          // 63
    "@",          // 64
    "A",          // 65
    "B",          // 66
    "C",          // 67
    "D",          // 68
    "E",          // 69
    "F",          // 70
    "G",          // 71
    "H",          // 72
    "I",          // 73
    "J",          // 74
    "K",          // 75
    "L",          // 76
    "M",          // 77
    "N",          // 78
    "O",          // 79
    "P",          // 80
    "Q",          // 81
    "R",          // 82
    "S",          // 83
    "T",          // 84
    "U",          // 85
    "V",          // 86
    "W",          // 87
    "X",          // 88
    "Y",          // 89
    "Z",          // 90
    "[",          // 91
    "``",         // 92
    "]",          // 93
    "^",          // 94, circumflex
    "#",          // 95, dot accent
    "`",          // 96
    "a",          // 97
    "b",          // 98
    "c",          // 99
    "d",          // 100
    "e",          // 101
    "f",          // 102
    "g",          // 103
    "h",          // 104
    "i",          // 105
    "j",          // 106
    "k",          // 107
    "l",          // 108
    "m",          // 109
    "n",          // 110
    "o",          // 111
    "p",          // 112
    "q",          // 113
    "r",          // 114
    "s",          // 115
    "t",          // 116
    "u",          // 117
    "v",          // 118
    "w",          // 119
    "x",          // 120
    "y",          // 121
    "z",          // 122
    "--",         // 123
    "---",        // 124
    "\"",         // 125, double acute
    "~",          // 126, tilde
    "\xA8",       // 127, dieresis
};

// Every rendering is 1 to 8 bytes without a zero byte or a control byte.
template <std::size_t N>
consteval bool RowsFit(const std::string_view (&rows)[N]) {
  for (std::string_view row : rows) {
    if (row.empty() || row.size() > 8) return false;
    for (char ch : row)
      if (ch == '\0' || (static_cast<unsigned char>(ch) < 0x20) ||
          (static_cast<unsigned char>(ch) >= 0x7F && static_cast<unsigned char>(ch) < 0xA0))
        return false;
  }
  return true;
}

static_assert(std::size(SpecialGlyphs) == kDvipsFirst - kSpecialFirst);
static_assert(std::size(TTSpecialGlyphs) == kTTSpecialLast - kTTSpecialFirst + 1);
static_assert(std::size(DvipsGlyphs) == kHighCharFirst - kDvipsFirst);
static_assert(std::size(DvipsGlyphs) == kGlyphCount - kOldDviFirst);
static_assert(RowsFit(SpecialGlyphs) && RowsFit(TTSpecialGlyphs) && RowsFit(DvipsGlyphs));

// The characters of glyph indices 256 to 283; 0 where the Latin-1
// rendering, which is letters, is the text in UTF-8 too (the ligatures).
constexpr char32_t SpecialUnicode[] = {
    0x201D, 0x0160, 0x2020, 0x2039, 0x017D, 0x2021, 0x0141, 0x2026, 0x203A, 0x0153,
    0,      0x2022, 0x2030, 0x201E, 0x2013, 0x2014, 0x2122, 0x0192, 0x0142, 0x0161,
    0x0178, 0,      0x2044, 0x201C, 0x201A, 0x0027, 0x017E, 0x0152,
};

// The characters of TrueType codes 130 to 159, as the Windows character
// set has them; 0 where it has none.
constexpr char32_t TTSpecialUnicode[] = {
    0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
    0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The characters of TeX's text fonts where they are not ASCII; 0 for the
// ligatures, whose letters are their text.
constexpr char32_t DvipsUnicode[32] = {
    0x0393, 0x0394, 0x0398, 0x039B, 0x039E, 0x03A0, 0x03A3, 0x03A5, 0x03A6, 0x03A8,
    0x03A9, 0,      0,      0,      0,      0,      0x0131, 0x0237, 0x0060, 0x00B4,
    0x02C7, 0x02D8, 0x00AF, 0x02DA, 0x00B8, 0x00DF, 0x00E6, 0x0153, 0x00F8, 0x00C6,
    0x0152, 0x00D8,
};

static_assert(std::size(SpecialUnicode) == std::size(SpecialGlyphs));
static_assert(std::size(TTSpecialUnicode) == std::size(TTSpecialGlyphs));

char32_t DvipsCharacter(uint32_t c) {
  switch (c) {
    case 32: return 0x0338;  // the stroke of an l with stroke
    case 34: return 0x201D;
    case 39: return 0x2019;
    case 60: return 0x00A1;
    case 62: return 0x00BF;
    case 92: return 0x201C;
    case 94: return 0x02C6;
    case 95: return 0x02D9;
    case 96: return 0x2018;
    case 123: return 0x2013;
    case 124: return 0x2014;
    case 125: return 0x02DD;
    case 126: return 0x02DC;
    case 127: return 0x00A8;
    default: return c < 32 ? DvipsUnicode[c] : c;
  }
}

// The accents of ISOLatin1Encoding, 144 to 159, in their spacing forms; 0
// at its .notdef positions.
constexpr char32_t LatinAccents[] = {
    0x0131, 0x0060, 0x00B4, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9,
    0x00A8, 0,      0x02DA, 0x00B8, 0,      0x02DD, 0x02DB, 0x02C7,
};

// One glyph's text in both character sets.
struct GlyphText {
  std::string text[2];  // by Charset
  char32_t cp;
};

GlyphText FromUnicode(char32_t cp) {
  GlyphText t;
  AppendLatin1(cp, t.text[static_cast<int>(Charset::latin1)]);
  AppendUtf8(cp, t.text[static_cast<int>(Charset::utf8)]);
  t.cp = cp;
  return t;
}

// A Latin-1 rendering from the tables with its character; 0 takes the
// rendering for UTF-8 as well.
GlyphText FromTable(std::string_view latin1, char32_t cp) {
  GlyphText t;
  t.text[static_cast<int>(Charset::latin1)] = std::string(latin1);
  // The stroke is written as a slash in either.
  if (cp && cp != 0x0338) AppendUtf8(cp, t.text[static_cast<int>(Charset::utf8)]);
  else t.text[static_cast<int>(Charset::utf8)] = std::string(latin1);
  t.cp = cp;
  return t;
}

GlyphText TrueTypeText(uint32_t k) {
  if (k < 32 || k == 127 || k == 129) return FromTable("#", 0);
  if (k == 128) return FromUnicode(0x20AC);  // the euro sign
  if (k >= kTTSpecialFirst && k <= kTTSpecialLast)
    return FromTable(TTSpecialGlyphs[k - kTTSpecialFirst], TTSpecialUnicode[k - kTTSpecialFirst]);
  return FromUnicode(k);
}

GlyphText IndexText(uint32_t g) {
  if (g == 0) return {};
  if (g < kSpecialFirst) {
    if (g == 39 || g == 96) return FromUnicode(g == 39 ? 0x2019 : 0x2018);  // the quotes
    if (g == 45) return FromUnicode('-');                                    // minus
    if (g >= 144 && g < 160) {
      char32_t cp = LatinAccents[g - 144];
      return cp ? FromUnicode(cp) : FromTable("#", 0);
    }
    return FromUnicode(g);  // controls at the .notdef positions give "#"
  }
  if (g < kDvipsFirst)
    return FromTable(SpecialGlyphs[g - kSpecialFirst], SpecialUnicode[g - kSpecialFirst]);
  if (g < kHighCharFirst)
    return FromTable(DvipsGlyphs[g - kDvipsFirst], DvipsCharacter(g - kDvipsFirst));
  if (g < kTTFirst) return FromTable("#", 0);
  if (g < kOldDviFirst) {
    if (g >= kTTUpperFirst) g -= kTTUpperFirst - kTTFirst;
    return TrueTypeText(g - kTTFirst);
  }
  return FromTable(DvipsGlyphs[g - kOldDviFirst], DvipsCharacter(g - kOldDviFirst));
}

// A code that an encoding without letter names reads as Latin-1 itself.
GlyphText RawText(uint32_t c) {
  if (c == 0) return {};
  return FromUnicode(c);
}

Packed Pack(const GlyphText& t) {
  Packed p = {};
  for (int i = 0; i < 2; ++i) {
    p.len[i] = static_cast<uint8_t>(std::min(t.text[i].size(), GlyphTranslator::kMaxGlyphBytes));
    t.text[i].copy(p.bytes[i], p.len[i]);
  }
  p.cp = t.cp;
  return p;
}

// The text of every index of the glyph table, made once.
struct Tables {
  std::vector<Packed> index, raw;
  Packed unknown;
};

Tables BuildTables() {
  Tables t;
  for (uint32_t g = 0; g < kGlyphCount; ++g) t.index.push_back(Pack(IndexText(g)));
  for (uint32_t c = 0; c < 256; ++c) t.raw.push_back(Pack(RawText(c)));
  t.unknown = Pack(FromTable("#", 0));
  return t;
}

const Tables tables = BuildTables();

// The glyphs that the stream gave by their characters: at most this many.
constexpr size_t kMaxUnicodeGlyphs = 1 << 16;

}  // namespace

const Packed& GlyphTranslator::Lookup(const Encoding& E, unsigned char c) const {
  // Unsigned, so that a negative index lands among the unknown ones.
  uint32_t g = static_cast<uint32_t>(E.glyphs[c]);
  if (g == 0 && E.trueType) g = kTTFirst + c;
  return LookupEntry(g);
}

const Packed& GlyphTranslator::LookupEntry(uint32_t g) const {
  if (g < kGlyphCount) [[likely]]
    return tables.index[g];
  if (g == static_cast<uint32_t>(contract::kUnknownGlyph)) return tables.unknown;
  if (g - kRawCodeFirst < 256) return tables.raw[g - kRawCodeFirst];
  if (g - kUnicodeFirst < unicodeGlyphs_.size()) return unicodeGlyphs_[g - kUnicodeFirst];
  RejectReport("unknown glyph index");
}

void GlyphTranslator::Append(Text& text, const Packed& g) const {
  const int cs = static_cast<int>(charset_);
  const uint32_t n = g.len[cs];
  if (n == 0) return;
  GlyphMark mark = {g.cp, n, g.len[static_cast<int>(Charset::latin1)]};
  if (text.bytes.empty()) text.first = mark;
  text.last = mark;
  // Most glyphs are one byte.
  if (n == 1) text.bytes.push_back(g.bytes[cs][0]);
  else text.bytes.append(g.bytes[cs], n);
  text.width += mark.width;
}

void GlyphTranslator::TranslateOther(const Encoding& E, unsigned char c, Text& text) const {
  AppendHyphenated(text, Lookup(E, c));
}

void GlyphTranslator::AppendHyphenated(Text& text, const Packed& g) const {
  Append(text, g);
  // Latin-1 output has plain hyphens only.
  if (charset_ == Charset::latin1 && !text.bytes.empty() && text.bytes.back() == '\xAD')
    text.bytes.back() = '-';
}

void GlyphTranslator::TranslateEntry(int32_t entry, Text& text) const {
  AppendHyphenated(text, LookupEntry(static_cast<uint32_t>(entry)));
}

int32_t GlyphTranslator::Register(const char32_t* cps, size_t n) {
  // A letter and a combining accent after it are the accented letter.
  std::u32string key;
  for (size_t i = 0; i < n; ++i) {
    char32_t composed = 0;
    if (!key.empty() && IsLetter(key.back()) && cps[i] >= 0x0300 && cps[i] <= 0x036F)
      composed = Compose(key.back(), cps[i]);
    if (composed) key.back() = composed;
    else key.push_back(cps[i]);
  }
  n = key.size();
  if (auto found = unicodeIndex_.find(key); found != unicodeIndex_.end()) return found->second;
  if (unicodeGlyphs_.size() >= kMaxUnicodeGlyphs) return contract::kUnknownGlyph;
  GlyphText t;
  for (char32_t cp : key) {
    GlyphText one = FromUnicode(cp);
    for (int i = 0; i < 2; ++i) t.text[i] += one.text[i];
  }
  t.cp = n == 1 ? key[0] : 0;
  int32_t g = kUnicodeFirst + static_cast<int32_t>(unicodeGlyphs_.size());
  unicodeGlyphs_.push_back(Pack(t));
  unicodeIndex_.emplace(std::move(key), g);
  return g;
}

bool NoCharacter(const Text& text) {
  return !text.empty() && text.first.cp == 0 && text.last.cp == 0 &&
         std::all_of(text.bytes.begin(), text.bytes.end(), [](char c) { return c == '#'; });
}
