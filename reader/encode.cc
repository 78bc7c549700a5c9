// The output's character sets: one character in UTF-8 or in ISO Latin-1,
// and accents composed with their letters.
#include "reader/encode.h"

#include <langinfo.h>
#include <strings.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "reader/ocr_ps.h"

namespace {

// A letter with one accent: the character, its letter and its accent.
struct Composed {
  char32_t cp;
  char letter;
  char32_t accent;
};

// Every Latin letter with one of the accents that fonts draw as glyphs of
// their own, sorted by cp.
constexpr Composed kComposed[] = {
    {0x00C0, 'A', 0x300},
    {0x00C1, 'A', 0x301},
    {0x00C2, 'A', 0x302},
    {0x00C3, 'A', 0x303},
    {0x00C4, 'A', 0x308},
    {0x00C5, 'A', 0x30A},
    {0x00C7, 'C', 0x327},
    {0x00C8, 'E', 0x300},
    {0x00C9, 'E', 0x301},
    {0x00CA, 'E', 0x302},
    {0x00CB, 'E', 0x308},
    {0x00CC, 'I', 0x300},
    {0x00CD, 'I', 0x301},
    {0x00CE, 'I', 0x302},
    {0x00CF, 'I', 0x308},
    {0x00D1, 'N', 0x303},
    {0x00D2, 'O', 0x300},
    {0x00D3, 'O', 0x301},
    {0x00D4, 'O', 0x302},
    {0x00D5, 'O', 0x303},
    {0x00D6, 'O', 0x308},
    {0x00D9, 'U', 0x300},
    {0x00DA, 'U', 0x301},
    {0x00DB, 'U', 0x302},
    {0x00DC, 'U', 0x308},
    {0x00DD, 'Y', 0x301},
    {0x00E0, 'a', 0x300},
    {0x00E1, 'a', 0x301},
    {0x00E2, 'a', 0x302},
    {0x00E3, 'a', 0x303},
    {0x00E4, 'a', 0x308},
    {0x00E5, 'a', 0x30A},
    {0x00E7, 'c', 0x327},
    {0x00E8, 'e', 0x300},
    {0x00E9, 'e', 0x301},
    {0x00EA, 'e', 0x302},
    {0x00EB, 'e', 0x308},
    {0x00EC, 'i', 0x300},
    {0x00ED, 'i', 0x301},
    {0x00EE, 'i', 0x302},
    {0x00EF, 'i', 0x308},
    {0x00F1, 'n', 0x303},
    {0x00F2, 'o', 0x300},
    {0x00F3, 'o', 0x301},
    {0x00F4, 'o', 0x302},
    {0x00F5, 'o', 0x303},
    {0x00F6, 'o', 0x308},
    {0x00F9, 'u', 0x300},
    {0x00FA, 'u', 0x301},
    {0x00FB, 'u', 0x302},
    {0x00FC, 'u', 0x308},
    {0x00FD, 'y', 0x301},
    {0x00FF, 'y', 0x308},
    {0x0100, 'A', 0x304},
    {0x0101, 'a', 0x304},
    {0x0102, 'A', 0x306},
    {0x0103, 'a', 0x306},
    {0x0104, 'A', 0x328},
    {0x0105, 'a', 0x328},
    {0x0106, 'C', 0x301},
    {0x0107, 'c', 0x301},
    {0x0108, 'C', 0x302},
    {0x0109, 'c', 0x302},
    {0x010A, 'C', 0x307},
    {0x010B, 'c', 0x307},
    {0x010C, 'C', 0x30C},
    {0x010D, 'c', 0x30C},
    {0x010E, 'D', 0x30C},
    {0x010F, 'd', 0x30C},
    {0x0112, 'E', 0x304},
    {0x0113, 'e', 0x304},
    {0x0114, 'E', 0x306},
    {0x0115, 'e', 0x306},
    {0x0116, 'E', 0x307},
    {0x0117, 'e', 0x307},
    {0x0118, 'E', 0x328},
    {0x0119, 'e', 0x328},
    {0x011A, 'E', 0x30C},
    {0x011B, 'e', 0x30C},
    {0x011C, 'G', 0x302},
    {0x011D, 'g', 0x302},
    {0x011E, 'G', 0x306},
    {0x011F, 'g', 0x306},
    {0x0120, 'G', 0x307},
    {0x0121, 'g', 0x307},
    {0x0122, 'G', 0x327},
    {0x0123, 'g', 0x327},
    {0x0124, 'H', 0x302},
    {0x0125, 'h', 0x302},
    {0x0128, 'I', 0x303},
    {0x0129, 'i', 0x303},
    {0x012A, 'I', 0x304},
    {0x012B, 'i', 0x304},
    {0x012C, 'I', 0x306},
    {0x012D, 'i', 0x306},
    {0x012E, 'I', 0x328},
    {0x012F, 'i', 0x328},
    {0x0130, 'I', 0x307},
    {0x0134, 'J', 0x302},
    {0x0135, 'j', 0x302},
    {0x0136, 'K', 0x327},
    {0x0137, 'k', 0x327},
    {0x0139, 'L', 0x301},
    {0x013A, 'l', 0x301},
    {0x013B, 'L', 0x327},
    {0x013C, 'l', 0x327},
    {0x013D, 'L', 0x30C},
    {0x013E, 'l', 0x30C},
    {0x0143, 'N', 0x301},
    {0x0144, 'n', 0x301},
    {0x0145, 'N', 0x327},
    {0x0146, 'n', 0x327},
    {0x0147, 'N', 0x30C},
    {0x0148, 'n', 0x30C},
    {0x014C, 'O', 0x304},
    {0x014D, 'o', 0x304},
    {0x014E, 'O', 0x306},
    {0x014F, 'o', 0x306},
    {0x0150, 'O', 0x30B},
    {0x0151, 'o', 0x30B},
    {0x0154, 'R', 0x301},
    {0x0155, 'r', 0x301},
    {0x0156, 'R', 0x327},
    {0x0157, 'r', 0x327},
    {0x0158, 'R', 0x30C},
    {0x0159, 'r', 0x30C},
    {0x015A, 'S', 0x301},
    {0x015B, 's', 0x301},
    {0x015C, 'S', 0x302},
    {0x015D, 's', 0x302},
    {0x015E, 'S', 0x327},
    {0x015F, 's', 0x327},
    {0x0160, 'S', 0x30C},
    {0x0161, 's', 0x30C},
    {0x0162, 'T', 0x327},
    {0x0163, 't', 0x327},
    {0x0164, 'T', 0x30C},
    {0x0165, 't', 0x30C},
    {0x0168, 'U', 0x303},
    {0x0169, 'u', 0x303},
    {0x016A, 'U', 0x304},
    {0x016B, 'u', 0x304},
    {0x016C, 'U', 0x306},
    {0x016D, 'u', 0x306},
    {0x016E, 'U', 0x30A},
    {0x016F, 'u', 0x30A},
    {0x0170, 'U', 0x30B},
    {0x0171, 'u', 0x30B},
    {0x0172, 'U', 0x328},
    {0x0173, 'u', 0x328},
    {0x0174, 'W', 0x302},
    {0x0175, 'w', 0x302},
    {0x0176, 'Y', 0x302},
    {0x0177, 'y', 0x302},
    {0x0178, 'Y', 0x308},
    {0x0179, 'Z', 0x301},
    {0x017A, 'z', 0x301},
    {0x017B, 'Z', 0x307},
    {0x017C, 'z', 0x307},
    {0x017D, 'Z', 0x30C},
    {0x017E, 'z', 0x30C},
    {0x1E02, 'B', 0x307},
    {0x1E03, 'b', 0x307},
    {0x1E0A, 'D', 0x307},
    {0x1E0B, 'd', 0x307},
    {0x1E10, 'D', 0x327},
    {0x1E11, 'd', 0x327},
    {0x1E1E, 'F', 0x307},
    {0x1E1F, 'f', 0x307},
    {0x1E20, 'G', 0x304},
    {0x1E21, 'g', 0x304},
    {0x1E22, 'H', 0x307},
    {0x1E23, 'h', 0x307},
    {0x1E26, 'H', 0x308},
    {0x1E27, 'h', 0x308},
    {0x1E28, 'H', 0x327},
    {0x1E29, 'h', 0x327},
    {0x1E30, 'K', 0x301},
    {0x1E31, 'k', 0x301},
    {0x1E3E, 'M', 0x301},
    {0x1E3F, 'm', 0x301},
    {0x1E40, 'M', 0x307},
    {0x1E41, 'm', 0x307},
    {0x1E44, 'N', 0x307},
    {0x1E45, 'n', 0x307},
    {0x1E54, 'P', 0x301},
    {0x1E55, 'p', 0x301},
    {0x1E56, 'P', 0x307},
    {0x1E57, 'p', 0x307},
    {0x1E58, 'R', 0x307},
    {0x1E59, 'r', 0x307},
    {0x1E60, 'S', 0x307},
    {0x1E61, 's', 0x307},
    {0x1E6A, 'T', 0x307},
    {0x1E6B, 't', 0x307},
    {0x1E7C, 'V', 0x303},
    {0x1E7D, 'v', 0x303},
    {0x1E80, 'W', 0x300},
    {0x1E81, 'w', 0x300},
    {0x1E82, 'W', 0x301},
    {0x1E83, 'w', 0x301},
    {0x1E84, 'W', 0x308},
    {0x1E85, 'w', 0x308},
    {0x1E86, 'W', 0x307},
    {0x1E87, 'w', 0x307},
    {0x1E8A, 'X', 0x307},
    {0x1E8B, 'x', 0x307},
    {0x1E8C, 'X', 0x308},
    {0x1E8D, 'x', 0x308},
    {0x1E8E, 'Y', 0x307},
    {0x1E8F, 'y', 0x307},
    {0x1E90, 'Z', 0x302},
    {0x1E91, 'z', 0x302},
    {0x1E97, 't', 0x308},
    {0x1E98, 'w', 0x30A},
    {0x1E99, 'y', 0x30A},
    {0x1EBC, 'E', 0x303},
    {0x1EBD, 'e', 0x303},
    {0x1EF2, 'Y', 0x300},
    {0x1EF3, 'y', 0x300},
    {0x1EF8, 'Y', 0x303},
    {0x1EF9, 'y', 0x303}
};

// The tables are searched by halves: each row's cp above the one before.
template <typename Row, std::size_t N>
constexpr bool RisingByCp(const Row (&rows)[N]) {
  for (std::size_t i = 1; i < N; ++i)
    if (rows[i - 1].cp >= rows[i].cp) return false;
  return true;
}
static_assert(RisingByCp(kComposed));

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
    {0xFB00, "ff"},   {0xFB01, "fi"},   {0xFB02, "fl"},  {0xFB03, "ffi"}, {0xFB04, "ffl"},
    {0xFB05, "st"},   {0xFB06, "st"},
};

static_assert(RisingByCp(kLatin1Stands));

// The accents in their spacing forms and as combining characters.
struct Accent {
  char32_t spacing, combining;
};
constexpr Accent kAccents[] = {
    {0x0060, 0x0300}, {0x00B4, 0x0301}, {0x02C6, 0x0302}, {0x02DC, 0x0303}, {0x00AF, 0x0304},
    {0x02D8, 0x0306}, {0x02D9, 0x0307}, {0x00A8, 0x0308}, {0x02DA, 0x030A}, {0x02DD, 0x030B},
    {0x02C7, 0x030C}, {0x00B8, 0x0327}, {0x02DB, 0x0328},
    // The stroke that TeX's text fonts set through an l to make an l with stroke.
    {0x0338, 0x0338},
};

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
    // A combining accent left alone: its spacing form.
    char32_t spacing = 0;
    for (const Accent& a : kAccents)
      if (a.combining == cp && a.spacing != cp) spacing = a.spacing;
    if (spacing) AppendLatin1(spacing, out);
    else out.push_back('#');
  } else if (auto s = std::lower_bound(std::begin(kLatin1Stands), std::end(kLatin1Stands), cp,
                                       [](const Stand& a, char32_t b) { return a.cp < b; });
             s != std::end(kLatin1Stands) && s->cp == cp) {
    out.append(s->latin1);
  } else if (auto c = std::lower_bound(std::begin(kComposed), std::end(kComposed), cp,
                                       [](const Composed& a, char32_t b) { return a.cp < b; });
             c != std::end(kComposed) && c->cp == cp) {
    out.push_back(c->letter);
  } else {
    out.push_back('#');
  }
}

char32_t AccentOf(char32_t cp) {
  // Letters and digits are none, and are asked about most.
  if (cp < 0x60 || (cp > 0x60 && cp < 0xA8)) return 0;
  for (const Accent& a : kAccents)
    if (cp == a.spacing || cp == a.combining) return a.combining;
  return 0;
}

bool IsLetter(char32_t cp) {
  return (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') ||
         (cp >= 0xC0 && cp <= 0x24F && cp != 0xD7 && cp != 0xF7) || (cp >= 0x370 && cp <= 0x4FF);
}

char32_t Compose(char32_t letter, char32_t accent) {
  // Dotless i and j are what an accent is set over in TeX.
  if (letter == 0x0131) letter = 'i';
  if (letter == 0x0237) letter = 'j';
  if (accent == 0x0338) return letter == 'l' ? 0x0142 : letter == 'L' ? 0x0141 : 0;
  for (const Composed& c : kComposed)
    if (static_cast<char32_t>(c.letter) == letter && c.accent == accent) return c.cp;
  return 0;
}

Charset LocaleCharset() {
  if (std::setlocale(LC_CTYPE, "")) {
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0)
               ? Charset::utf8
               : Charset::latin1;
  }
  // A locale that the system lacks still names its character set.
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* v = std::getenv(variable); v && *v) {
      name = v;
      break;
    }
  if (!name) return Charset::latin1;
  std::string lower;
  for (const char* p = name; *p; ++p) lower.push_back(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p);
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos
             ? Charset::utf8
             : Charset::latin1;
}
