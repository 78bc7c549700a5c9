// Accents painted alone: where one meets its letter, and the letter it
// makes.
#include "reader/accents.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>

#include "reader/glyphs.h"

namespace {

// The text of the glyph indexes given, as glyph translation makes it.
Text TextOf(std::initializer_list<int32_t> glyphs, Charset charset = Charset::latin1) {
  std::array<int32_t, 256> g{};
  unsigned char c = 1;
  for (int32_t i : glyphs) g[c++] = i;
  Encoding E;
  E.Assign(g);
  Text t;
  GlyphTranslator translator(charset);
  for (unsigned char k = 1; k < c; ++k) translator.Translate(E, k, t);
  return t;
}

// An accent set back over the letter before it, or a letter set back under
// the accent before it, as TeX's text fonts build accented letters.
struct AccentCase {
  int32_t first, second;
  bool setBack;
  std::string latin1, utf8;
};

void PrintTo(const AccentCase& c, std::ostream* os) { *os << c.first << " then " << c.second; }

class Accents : public testing::TestWithParam<AccentCase> {};

TEST_P(Accents, Compose) {
  for (Charset charset : {Charset::latin1, Charset::utf8}) {
    Text word = TextOf({'J', GetParam().first}, charset);
    Text s = TextOf({GetParam().second, 'r'}, charset);
    JoinText(word, s, GetParam().setBack, charset);
    const std::string& want = charset == Charset::utf8 ? GetParam().utf8 : GetParam().latin1;
    EXPECT_EQ(word.bytes, "J" + want + "r");
    // The width is that of the Latin-1 text in both.
    EXPECT_EQ(word.width, GetParam().latin1.size() + 2);
  }
}

INSTANTIATE_TEST_SUITE_P(OverLetters, Accents, testing::Values(
    AccentCase{'u', 152, true, "\xFC", "\u00FC"},        // u, then dieresis over it
    AccentCase{146, 'e', true, "\xE9", "\u00E9"},        // acute, then e under it
    AccentCase{'e', 411, true, "\xEB", "\u00EB"},        // dvips row 127, dieresis
    AccentCase{144, 146, true, "\xED", "\u00ED"},        // dotless i and acute
    AccentCase{'S', 159, true, "S", "\u0160"},           // caron: Latin-1 has the letter
    AccentCase{316, 'l', true, "l", "\u0142"},           // TeX's l with stroke
    AccentCase{316, '=', true, "/=", "\u2260"},          // the stroke over =: not equal
    AccentCase{'=', 316, true, "=/", "\u2260"},          // or set back over it
    AccentCase{'q', 152, true, "q", "q\u0308"},          // no such letter: Latin-1 the letter alone
    AccentCase{'u', 152, false, "u\xA8", "u\u00A8"},     // side by side: both stay
    AccentCase{148, '/', true, "~/", "~/"},              // tilde before a slash
    AccentCase{'1', 148, true, "1~", "1~"}));            // no letter

TEST(Accents, AccentAlone) {
  EXPECT_TRUE(AccentAlone(TextOf({146})));     // acute
  EXPECT_TRUE(AccentAlone(TextOf({302})));     // TeX's grave, which is ASCII
  EXPECT_FALSE(AccentAlone(TextOf({'e'})));
  EXPECT_FALSE(AccentAlone(TextOf({146, 'e'})));
  EXPECT_FALSE(AccentAlone(TextOf({'^'})));    // the ASCII circumflex is a character
  EXPECT_FALSE(AccentAlone(Text{}));
}

// Positions in device units on a y-down page; the word's font is 11 units
// high (descent 2, ascent -9).
TEST(Accents, WhereAnAccentMeetsItsLetter) {
  Face f{};
  f.descent = {0, 2};
  f.ascent = {0, -9};
  const Text acute = TextOf({146}), letters = TextOf({'E', 'E'});
  // A letter from further back under a pending accent, within the font's height.
  EXPECT_TRUE(UnderAccent(acute, {115.5, 197}, {120.5, 197}, f, {115, 200}, {125, 200}));
  EXPECT_FALSE(UnderAccent(acute, {115.5, 187}, {120.5, 187}, f, {115, 200}, {125, 200}));
  EXPECT_FALSE(UnderAccent(acute, {115.5, 197}, {120.5, 197}, f, {116, 200}, {125, 200}));
  EXPECT_FALSE(UnderAccent(letters, {115.5, 197}, {120.5, 197}, f, {115, 200}, {125, 200}));
  // An accent raised after the word's end, by less than its height.
  EXPECT_TRUE(RaisedAccent(acute, {115.5, 197}, {120.5, 197}, {100, 200}, {115, 200}, f));
  EXPECT_FALSE(RaisedAccent(acute, {115.5, 180}, {120.5, 180}, {100, 200}, {115, 200}, f));
  EXPECT_FALSE(RaisedAccent(acute, {115.5, 201}, {120.5, 201}, {100, 200}, {115, 200}, f));
  EXPECT_FALSE(RaisedAccent(letters, {115.5, 197}, {120.5, 197}, {100, 200}, {115, 200}, f));
  // Set back into the word: one glyph by its middle, more by the start.
  EXPECT_TRUE(SetBack(acute, {109, 200}, {114, 200}, {112, 200}, {1, 0}));
  EXPECT_FALSE(SetBack(acute, {111, 200}, {116, 200}, {112, 200}, {1, 0}));
  EXPECT_TRUE(SetBack(letters, {111, 200}, {121, 200}, {112, 200}, {1, 0}));
  EXPECT_FALSE(SetBack(letters, {112, 200}, {122, 200}, {112, 200}, {1, 0}));
  // Letters back on the baseline after a word that ended below it start at
  // its end: nothing is set back.
  EXPECT_FALSE(SetBack(letters, {112, 200}, {122, 200}, {112, 205}, {1, 0}));
}

}  // namespace
