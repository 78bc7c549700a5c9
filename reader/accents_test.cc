// Accents: the characters, and where an accent painted alone meets its
// letter.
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

TEST(Accents, Characters) {
  EXPECT_EQ(U'\u0301', AccentOf(U'\u00B4'));  // acute, spacing
  EXPECT_EQ(U'\u0301', AccentOf(U'\u0301'));  // and combining
  EXPECT_EQ(0u, AccentOf(U'a'));
  EXPECT_EQ(0u, AccentOf(U'\''));
  EXPECT_EQ(U'\u00E9', Compose(U'e', U'\u0301'));
  EXPECT_EQ(U'\u00ED', Compose(U'\u0131', U'\u0301'));  // dotless i
  EXPECT_EQ(U'\u0142', Compose(U'l', U'\u0338'));        // TeX's stroke
  EXPECT_EQ(U'\u2209', Compose(U'\u2208', U'\u0338'));   // and the negation of a relation
  EXPECT_EQ(U'\u2209', Negated(U'\u2208'));
  EXPECT_EQ(0u, Negated(U'a'));
  EXPECT_EQ(0u, Negated(U'+'));
  EXPECT_EQ(0u, Compose(U'q', U'\u0308'));
  EXPECT_EQ(U'\u00B4', SpacingAccent(U'\u0301'));
  EXPECT_EQ(0u, SpacingAccent(U'\u0338'));
  EXPECT_EQ('S', BaseLetter(U'\u0160'));
  EXPECT_EQ(0, BaseLetter(U'\u0141'));
  EXPECT_TRUE(IsLetter(U'\u00E9'));
  EXPECT_FALSE(IsLetter(U'\u00F7'));
}

// Every canonical composition of a letter and an accent composes, beyond
// the common ones; in Latin-1 an accented letter it lacks is its nearest
// letter there.
TEST(Accents, UnicodeCompositions) {
  struct Case {
    char32_t letter, accent, composed;
    char latin1;
  } cases[] = {
      {U'A', U'\u030C', U'\u01CD', 'A'}, {U'g', U'\u030C', U'\u01E7', 'g'},
      {U'G', U'\u0301', U'\u01F4', 'G'}, {U'h', U'\u030C', U'\u021F', 'h'},
      {U'A', U'\u0307', U'\u0226', 'A'}, {U'e', U'\u0327', U'\u0229', 'e'},
      {U'O', U'\u0328', U'\u01EA', 'O'}, {U'\u00DC', U'\u0304', U'\u01D5', '\xDC'},
      {U'\u03B1', U'\u0301', U'\u03AC', 0},  // Greek: no Latin-1 letter
      {U'x', U'\u030C', 0, 0},                // none in Unicode
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.composed, Compose(c.letter, c.accent)) << static_cast<uint32_t>(c.letter);
    if (c.composed) {
      EXPECT_EQ(c.latin1, BaseLetter(c.composed)) << static_cast<uint32_t>(c.composed);
    }
  }
}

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
  Font f{};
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
