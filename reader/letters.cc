// Letters and accents: Unicode's compositions and decompositions, from ICU.
#include "reader/letters.h"

#include <cstdint>
#include <iterator>

#include <unicode/unorm2.h>
#include <unicode/utf16.h>

namespace {

// Unicode's canonical compositions and decompositions, from ICU; none
// when ICU cannot load its data.
const UNormalizer2* Nfc() {
  static const UNormalizer2* nfc = [] {
    UErrorCode error = U_ZERO_ERROR;
    const UNormalizer2* n = unorm2_getNFCInstance(&error);
    return U_SUCCESS(error) ? n : nullptr;
  }();
  return nfc;
}

bool Combining(char32_t cp) { return cp >= 0x0300 && cp <= 0x036F; }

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
  if (accent == 0x0338) return letter == 'l' ? 0x0142 : letter == 'L' ? 0x0141 : Negated(letter);
  const UNormalizer2* nfc = Nfc();
  if (!nfc || !IsLetter(letter) || !Combining(accent)) return 0;
  UChar32 composed =
      unorm2_composePair(nfc, static_cast<UChar32>(letter), static_cast<UChar32>(accent));
  return composed < 0 ? 0 : static_cast<char32_t>(composed);
}

char32_t Negated(char32_t cp) {
  const UNormalizer2* nfc = Nfc();
  if (!nfc || IsLetter(cp)) return 0;
  UChar32 composed = unorm2_composePair(nfc, static_cast<UChar32>(cp), 0x0338);
  return composed < 0 ? 0 : static_cast<char32_t>(composed);
}

char32_t SpacingAccent(char32_t combining) {
  for (const Accent& a : kAccents)
    if (a.combining == combining && a.spacing != combining) return a.spacing;
  return 0;
}

// The accents come off one at a time, the last first, until what is left
// is in Latin-1: an accented letter outside it is the nearest letter in it.
char BaseLetter(char32_t cp) {
  const UNormalizer2* nfc = Nfc();
  if (!nfc) return 0;
  while (cp > 0xFF) {
    UChar pair[8];
    UErrorCode error = U_ZERO_ERROR;
    int32_t n = unorm2_getRawDecomposition(nfc, static_cast<UChar32>(cp), pair,
                                           static_cast<int32_t>(std::size(pair)), &error);
    if (U_FAILURE(error) || n <= 0) return 0;
    // Two characters, the second an accent (which is one UTF-16 unit).
    int32_t i = 0;
    UChar32 letter;
    U16_NEXT(pair, i, n, letter);
    if (i + 1 != n || !Combining(pair[i])) return 0;
    cp = static_cast<char32_t>(letter);
  }
  return IsLetter(cp) ? static_cast<char>(cp) : 0;
}
