#include "reader/glyphs.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace {

// Where the parts of the prelude's glyph table begin.
constexpr uint32_t kSpecialFirst = 256;   // the further Times-Roman names
constexpr uint32_t kDvipsFirst = 284;     // one-character names, codes 0 to 127
constexpr uint32_t kHighCharFirst = 412;  // one-character names, codes 128 to 255
constexpr uint32_t kTTFirst = 540;        // "G00" to "Gff"
constexpr uint32_t kTTUpperFirst = 796;   // "G00" to "GFF"
constexpr uint32_t kOldDviFirst = 1052;   // "0" to "127"
constexpr uint32_t kGlyphCount = 1180;

// TrueType codes that the Windows character set fills with typography.
constexpr uint32_t kTTSpecialFirst = 130;
constexpr uint32_t kTTSpecialLast = 159;

// Renderings of glyph indices 256 to 283, row = index - 256.
constexpr std::string_view SpecialGlyphs[] = {
    "''",       // 256 quotedblright
    "S\x9F",    // 257 Scaron
    "+",        // 258 dagger
    "<",        // 259 guilsinglleft
    "Z\x9F",    // 260 Zcaron
    "#",        // 261 daggerdbl
    "L/",       // 262 Lslash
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
    "l/",       // 274 lslash
    "s\x9F",    // 275 scaron
    "Y\xA8",    // 276 Ydieresis
    "fl",       // 277 fl
    "/",        // 278 fraction
    "``",       // 279 quotedblleft
    "'",        // 280 quotesinglbase
    "'",        // 281 quotesingle
    "z\x9F",    // 282 zcaron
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
    "\x93",     // 136
    "o/oo",     // 137
    "S\x9F",    // 138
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
    "s\x9F",    // 154
    ">",        // 155
    "oe",       // 156
    "#",        // 157
    "#",        // 158
    "Y\xA8",    // 159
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
    "\x9F",       // 20
    "\x96",       // 21
    "\xAF",       // 22
    "\x9A",       // 23
    "\xB8",       // 24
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
    "\x93",       // 94
    "\x97",       // 95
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
    "\x9D",       // 125
    "~",          // 126
    "\xA8",       // 127
};

// Every rendering is 1 to 8 bytes without a zero byte, as the callers'
// buffer arithmetic and the stream's text assume.
template <std::size_t N>
consteval bool RowsFit(const std::string_view (&rows)[N]) {
  for (std::string_view row : rows) {
    if (row.empty() || row.size() > 8) return false;
    for (char ch : row)
      if (ch == '\0') return false;
  }
  return true;
}

static_assert(std::size(SpecialGlyphs) == kDvipsFirst - kSpecialFirst);
static_assert(std::size(TTSpecialGlyphs) == kTTSpecialLast - kTTSpecialFirst + 1);
static_assert(std::size(DvipsGlyphs) == kHighCharFirst - kDvipsFirst);
static_assert(std::size(DvipsGlyphs) == kGlyphCount - kOldDviFirst);
static_assert(RowsFit(SpecialGlyphs) && RowsFit(TTSpecialGlyphs) && RowsFit(DvipsGlyphs));

// A font whose encoding names any "Gxx" glyph is a TrueType font; its
// .notdef codes then stand for themselves.
// Scanned in blocks without a branch inside, which vectorises; a TrueType
// encoding usually shows a "Gxx" name in its first block.
bool IsTrueType(const EncodingVector& E) {
  constexpr std::size_t kBlock = 32;
  static_assert(std::tuple_size_v<EncodingVector> % kBlock == 0);
  for (std::size_t i = 0; i < E.size(); i += kBlock) {
    uint32_t found = 0;
    for (std::size_t j = i; j < i + kBlock; ++j)
      found |= static_cast<uint32_t>(E[j]) - kTTFirst < kOldDviFirst - kTTFirst ? 1u : 0u;
    if (found != 0) return true;
  }
  return false;
}

void AppendTrueType(uint32_t g, std::string& stringText) {
  if (g >= kTTUpperFirst) g -= kTTUpperFirst - kTTFirst;
  const uint32_t k = g - kTTFirst;
  if (k < 32)
    stringText.push_back('#');
  else if (k >= kTTSpecialFirst && k <= kTTSpecialLast)
    stringText.append(TTSpecialGlyphs[k - kTTSpecialFirst]);
  else
    stringText.push_back(static_cast<char>(k));
}

}  // namespace

void TranslateByte(const EncodingVector& E, unsigned char c, std::string& stringText) {
  // Unsigned, so that a negative index lands among the unknown ones.
  uint32_t g = static_cast<uint32_t>(E[c]);
  // Only a zero entry needs the whole encoding looked at.
  if (g == 0 && IsTrueType(E)) g = kTTFirst + c;

  if (g == 0) {
    // .notdef: no text
  } else if (g < kSpecialFirst) {
    stringText.push_back(static_cast<char>(g));
  } else if (g < kDvipsFirst) {
    stringText.append(SpecialGlyphs[g - kSpecialFirst]);
  } else if (g < kHighCharFirst) {
    stringText.append(DvipsGlyphs[g - kDvipsFirst]);
  } else if (g < kTTFirst) {
    stringText.push_back('#');
  } else if (g < kOldDviFirst) {
    AppendTrueType(g, stringText);
  } else if (g < kGlyphCount) {
    stringText.append(DvipsGlyphs[g - kOldDviFirst]);
  } else if (g == static_cast<uint32_t>(kUnknownGlyph)) {
    stringText.push_back('#');
  } else {
    crash("unknown glyph index");
  }

  // The output has plain hyphens only; 0xAD only ever comes as a whole
  // rendering, so looking at the last byte is enough.
  if (!stringText.empty() && stringText.back() == '\xAD') stringText.back() = '-';
}
