// Letters and accents as Unicode has them.
#include "reader/letters.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(Letters, Characters) {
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
TEST(Letters, UnicodeCompositions) {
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

}  // namespace
