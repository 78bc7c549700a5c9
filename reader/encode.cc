// The output's character sets: one character in UTF-8 or in ISO Latin-1,
// and accents composed with their letters.
#include "reader/encode.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "reader/letters.h"

namespace {

// Letters that Unicode does not decompose, with what Latin-1 writes for
// them; also sorted by cp.
struct Stand {
  char32_t cp;
  std::string_view latin1;
};

constexpr Stand kLatin1Stands[] = {
    {0x0110, "D"},    {0x0111, "d"},    {0x0126, "H"},   {0x0127, "h"},   {0x0131, "i"},
    {0x0132, "IJ"},   {0x0133, "ij"},   {0x0138, "k"},   {0x013F, "L"},   {0x0140, "l"},
    {0x0141, "L"},    {0x0142, "l"},    {0x0149, "'n"},  {0x014A, "N"},   {0x014B, "n"},
    {0x0152, "OE"},   {0x0153, "oe"},   {0x0166, "T"},   {0x0167, "t"},   {0x017F, "s"},
    {0x0192, "f"},    {0x0237, "j"},    {0x02C6, "^"},   {0x02DA, "\xB0"}, {0x02DC, "~"},
    {0x02DD, "\""},   {0x2010, "-"},
    {0x2011, "-"},    {0x2012, "--"},   {0x2013, "--"},  {0x2014, "---"}, {0x2015, "---"},
    {0x2018, "`"},    {0x2019, "'"},    {0x201A, "'"},   {0x201B, "`"},   {0x201C, "``"},
    {0x201D, "''"},   {0x201E, "''"},   {0x201F, "``"},  {0x2020, "+"},   {0x2022, "."},
    {0x2026, "..."},  {0x2030, "o/oo"}, {0x2032, "'"},   {0x2033, "''"},  {0x2039, "<"},
    {0x203A, ">"},    {0x2044, "/"},    {0x20AC, "EUR"}, {0x2122, "^TM"}, {0x2212, "-"},
    {0x27E8, "<"},    {0x27E9, ">"},
    {0xFB00, "ff"},   {0xFB01, "fi"},   {0xFB02, "fl"},  {0xFB03, "ffi"}, {0xFB04, "ffl"},
    {0xFB05, "st"},   {0xFB06, "st"},
};

static_assert(RisingByCp(kLatin1Stands));

bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0); }

// Characters that move or reorder the text around them rather than show:
// line and paragraph separators, and the marks and overrides of direction
// with which a text can be made to read other than it is.
bool IsFormat(char32_t cp) {
  return cp == 0x200E || cp == 0x200F || (cp >= 0x2028 && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069) || cp == 0xFEFF || cp == 0xFFFE || cp == 0xFFFF;
}

}  // namespace

void AppendUtf8(char32_t cp, std::string& out) {
  if (cp == 0) return;
  if (IsControl(cp) || IsFormat(cp) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    out.push_back('#');
    return;
  }
  // Letters and the plain hyphen, which a user types when searching.
  if ((cp >= 0xFB00 && cp <= 0xFB06) || cp == 0x00AD || cp == 0x2010 || cp == 0x2011 ||
      cp == 0x2212 || cp == 0x02C6 || cp == 0x02DC) {
    AppendLatin1(cp, out);
    return;
  }
  // The stroke that TeX sets through an l, left alone.
  if (cp == 0x0338) {
    out.push_back('/');
    return;
  }
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void AppendLatin1(char32_t cp, std::string& out) {
  if (cp == 0) return;
  if (cp == 0x00AD) {
    out.push_back('-');
  } else if (cp <= 0xFF && !IsControl(cp)) {
    out.push_back(static_cast<char>(cp));
  } else if (cp >= 0x0300 && cp <= 0x036F) {
    // A combining accent left alone: its spacing form; the stroke, which
    // has none, a slash, as in UTF-8.
    if (char32_t spacing = SpacingAccent(cp)) AppendLatin1(spacing, out);
    else out.push_back(cp == 0x0338 ? '/' : '#');
  } else if (auto s = std::lower_bound(std::begin(kLatin1Stands), std::end(kLatin1Stands), cp,
                                       [](const Stand& a, char32_t b) { return a.cp < b; });
             s != std::end(kLatin1Stands) && s->cp == cp) {
    out.append(s->latin1);
  } else if (char letter = BaseLetter(cp)) {
    out.push_back(letter);
  } else {
    out.push_back('#');
  }
}

