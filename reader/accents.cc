// Accents: which characters are accents and letters, the letters they
// compose with, and where an accent string stands against a word.
#include "reader/accents.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "reader/encode.h"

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

static_assert(RisingByCp(kComposed));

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


}  // namespace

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

char32_t SpacingAccent(char32_t combining) {
  for (const Accent& a : kAccents)
    if (a.combining == combining && a.spacing != combining) return a.spacing;
  return 0;
}

char BaseLetter(char32_t cp) {
  auto c = std::lower_bound(std::begin(kComposed), std::end(kComposed), cp,
                            [](const Composed& a, char32_t b) { return a.cp < b; });
  return c != std::end(kComposed) && c->cp == cp ? c->letter : 0;
}

void JoinText(Text& word, const Text& s, bool setBack, Charset charset) {
  const bool letterFirst = setBack && AccentOf(s.first.cp) && IsLetter(word.last.cp) &&
                           !AccentOf(word.last.cp);
  const bool accentFirst = setBack && !letterFirst && AccentOf(word.last.cp) &&
                           IsLetter(s.first.cp) && !AccentOf(s.first.cp);
  if (!letterFirst && !accentFirst) {
    word.bytes += s.bytes;
    word.width += s.width;
    word.last = s.last;
    return;
  }
  const GlyphMark letter = letterFirst ? word.last : s.first;
  const char32_t accent = AccentOf(letterFirst ? s.first.cp : word.last.cp);
  // The letter's own text, kept when no accented character exists.
  std::string letterText = letterFirst ? word.bytes.substr(word.bytes.size() - letter.bytes)
                                       : s.bytes.substr(0, letter.bytes);
  word.bytes.resize(word.bytes.size() - word.last.bytes);
  word.width -= word.last.width;
  GlyphMark mark = letter;
  if (char32_t composed = Compose(letter.cp, accent)) {
    std::string latin1;
    AppendLatin1(composed, latin1);
    letterText.clear();
    if (charset == Charset::latin1) letterText = latin1;
    else AppendUtf8(composed, letterText);
    mark = {composed, static_cast<uint32_t>(letterText.size()), static_cast<uint32_t>(latin1.size())};
  }
  word.bytes += letterText;
  word.width += mark.width;
  word.bytes.append(s.bytes, s.first.bytes);
  word.width += s.width - s.first.width;
  word.last = s.bytes.size() == s.first.bytes ? mark : s.last;
}

bool SetBack(const Text& s, Pair start, Pair end, Pair wordStart, Pair wordEnd) {
  Pair at = start;
  if (s.first.bytes == s.bytes.size()) at = {(start.x + end.x) / 2, (start.y + end.y) / 2};
  return Dot({at.x - wordEnd.x, at.y - wordEnd.y},
             {wordEnd.x - wordStart.x, wordEnd.y - wordStart.y}) < 0;
}
