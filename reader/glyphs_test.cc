#include "reader/glyphs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "reader/ocr_ps.h"

namespace {

// An encoding with no TrueType name in it: every code is .notdef.
EncodingVector PlainEncoding() {
  EncodingVector E;
  E.fill(0);
  return E;
}

// An encoding that counts as TrueType through a single "G41" at its last
// position, which is the last place the test looks.
EncodingVector TrueTypeEncoding() {
  EncodingVector E = PlainEncoding();
  E[255] = 605;
  return E;
}

// The text of glyph index g, looked up through code 'x' of an otherwise
// empty encoding.
std::string TextOf(int32_t g) {
  EncodingVector E = PlainEncoding();
  E['x'] = g;
  std::string text;
  TranslateByte(E, 'x', text);
  return text;
}

// The message that crash was called with, or nullptr if it was not.
const char* CrashMessage(const EncodingVector& E, unsigned char c, std::string& text) {
  try {
    TranslateByte(E, c, text);
  } catch (const Malformed& m) {
    return m.message;
  }
  return nullptr;
}

struct GlyphCase {
  int32_t g;
  std::string text;
};

void PrintTo(const GlyphCase& c, std::ostream* os) { *os << "glyph index " << c.g; }

class GlyphText : public testing::TestWithParam<GlyphCase> {};

TEST_P(GlyphText, Renders) { EXPECT_EQ(TextOf(GetParam().g), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Latin1, GlyphText, testing::Values(
    GlyphCase{0, ""},
    GlyphCase{1, "\x01"},
    GlyphCase{65, "A"},
    GlyphCase{39, "'"},         // quoteright
    GlyphCase{96, "`"},         // quoteleft
    GlyphCase{45, "-"},         // minus
    GlyphCase{173, "-"},        // hyphen
    GlyphCase{152, "\x98"},     // dieresis keeps its accent position
    GlyphCase{233, "\xE9"},     // eacute
    GlyphCase{255, "\xFF"}));

INSTANTIATE_TEST_SUITE_P(Special, GlyphText, testing::Values(
    GlyphCase{256, "''"},       // quotedblright
    GlyphCase{257, "S\x9F"},    // Scaron: letter + caron
    GlyphCase{258, "+"},        // dagger
    GlyphCase{262, "L/"},       // Lslash
    GlyphCase{263, "..."},      // ellipsis
    GlyphCase{266, "fi"},       // ligature
    GlyphCase{267, "."},        // bullet
    GlyphCase{268, "o/oo"},     // perthousand
    GlyphCase{269, "''"},       // quotedblbase
    GlyphCase{270, "--"},       // endash
    GlyphCase{271, "---"},      // emdash
    GlyphCase{272, "^TM"},      // trademark
    GlyphCase{276, "Y\xA8"},    // Ydieresis: letter + dieresis
    GlyphCase{279, "``"},       // quotedblleft
    GlyphCase{281, "'"},        // quotesingle
    GlyphCase{282, "z\x9F"},    // zcaron
    GlyphCase{283, "OE"}));

INSTANTIATE_TEST_SUITE_P(Dvips, GlyphText, testing::Values(
    GlyphCase{284, "\\Gamma"},  // row 0
    GlyphCase{294, "\\Omega"},  // row 10
    GlyphCase{295, "ff"},       // row 11
    GlyphCase{299, "ffl"},      // row 15
    GlyphCase{300, "i"},        // row 16, dotless i
    GlyphCase{304, "\x9F"},     // row 20, caron
    GlyphCase{312, "\xF8"},     // row 28, oslash
    GlyphCase{315, "\xD8"},     // row 31, Oslash
    GlyphCase{316, "/"},        // row 32
    GlyphCase{318, "''"},       // row 34
    GlyphCase{329, "-"},        // row 45, through the hyphen rule
    GlyphCase{344, "!"},        // row 60
    GlyphCase{346, "?"},        // row 62
    GlyphCase{376, "``"},       // row 92
    GlyphCase{378, "\x93"},     // row 94, circumflex
    GlyphCase{407, "--"},       // row 123
    GlyphCase{408, "---"},      // row 124
    GlyphCase{411, "\xA8"},     // row 127, dieresis
    GlyphCase{1052, "\\Gamma"}, // "0"
    GlyphCase{1066, "ffi"},     // "14"
    GlyphCase{1097, "-"},       // "45"
    GlyphCase{1149, "a"},       // "97"
    GlyphCase{1179, "\xA8"}));  // "127"

INSTANTIATE_TEST_SUITE_P(NoText, GlyphText, testing::Values(
    GlyphCase{412, "#"},
    GlyphCase{539, "#"},
    GlyphCase{9999, "#"}));

INSTANTIATE_TEST_SUITE_P(TrueType, GlyphText, testing::Values(
    GlyphCase{540, "#"},        // G00
    GlyphCase{571, "#"},        // G1f
    GlyphCase{572, " "},        // G20
    GlyphCase{605, "A"},        // G41
    GlyphCase{669, "\x81"},     // G81
    GlyphCase{670, "'"},        // G82, first typographic row
    GlyphCase{675, "#"},        // G87
    GlyphCase{676, "\x93"},     // G88
    GlyphCase{687, "``"},       // G93
    GlyphCase{699, "Y\xA8"},    // G9f, last typographic row
    GlyphCase{700, "\xA0"},     // Ga0
    GlyphCase{713, "-"},        // Gad, through the hyphen rule
    GlyphCase{781, "\xF1"},     // Gf1
    GlyphCase{795, "\xFF"},     // Gff
    GlyphCase{796, "#"},        // G00 upper-case, folded
    GlyphCase{861, "A"},        // G41 upper-case
    GlyphCase{926, "'"},        // G82 upper-case
    GlyphCase{1037, "\xF1"},    // GF1
    GlyphCase{1051, "\xFF"}));  // GFF

class UnknownGlyph : public testing::TestWithParam<int32_t> {};

TEST_P(UnknownGlyph, Crashes) {
  EncodingVector E = PlainEncoding();
  E['x'] = GetParam();
  std::string text = "ab";
  const char* message = CrashMessage(E, 'x', text);
  ASSERT_NE(message, nullptr);
  EXPECT_STREQ(message, "unknown glyph index");
  EXPECT_EQ(text, "ab");
}

INSTANTIATE_TEST_SUITE_P(OutOfRange, UnknownGlyph, testing::Values(
    1180, 9998, 10000, -1, -540, std::numeric_limits<int32_t>::min(),
    std::numeric_limits<int32_t>::max()));

// Which entries make an encoding TrueType, seen through a .notdef code.
struct TrueTypeMarker {
  int32_t g;
  bool trueType;
};

class ZeroEntryKind : public testing::TestWithParam<TrueTypeMarker> {};

TEST_P(ZeroEntryKind, FollowsTheEncodingKind) {
  EncodingVector E = PlainEncoding();
  E[200] = GetParam().g;
  std::string text;
  TranslateByte(E, 'A', text);
  EXPECT_EQ(text, GetParam().trueType ? "A" : "");
}

INSTANTIATE_TEST_SUITE_P(Bounds, ZeroEntryKind, testing::Values(
    TrueTypeMarker{539, false}, TrueTypeMarker{540, true}, TrueTypeMarker{1051, true},
    TrueTypeMarker{1052, false}, TrueTypeMarker{9999, false}, TrueTypeMarker{266, false},
    TrueTypeMarker{-1, false}, TrueTypeMarker{std::numeric_limits<int32_t>::min() + 540, false}));

TEST(ZeroEntry, MarkerCountsAtAnyPosition) {
  for (int pos = 0; pos < 256; ++pos) {
    if (pos == 'A') continue;
    EncodingVector E = PlainEncoding();
    E[pos] = 1051;
    std::string text;
    TranslateByte(E, 'A', text);
    EXPECT_EQ(text, "A") << "marker at " << pos;
  }
}

TEST(ZeroEntry, PlainEncodingAppendsNothing) {
  EncodingVector E = PlainEncoding();
  std::string text = "ab";
  for (int c = 0; c < 256; ++c) TranslateByte(E, static_cast<unsigned char>(c), text);
  EXPECT_EQ(text, "ab");
}

TEST(ZeroEntry, TrueTypeCodeStandsForItself) {
  const EncodingVector E = TrueTypeEncoding();
  const std::vector<std::pair<unsigned char, std::string>> cases = {
      {65, "A"}, {10, "#"}, {0, "#"}, {31, "#"}, {32, " "}, {129, "\x81"},
      {130, "'"}, {147, "``"}, {159, "Y\xA8"}, {160, "\xA0"}, {173, "-"}, {254, "\xFE"},
      {255, "A"},  // the marker entry itself, taken as it is
  };
  for (const auto& [c, want] : cases) {
    std::string text;
    TranslateByte(E, c, text);
    EXPECT_EQ(text, want) << "code " << int(c);
  }
}

TEST(ZeroEntry, OnlyZeroEntriesAreRead) {
  EncodingVector E = TrueTypeEncoding();
  E['A'] = 9999;
  E['B'] = 266;
  std::string text;
  TranslateByte(E, 'A', text);
  TranslateByte(E, 'B', text);
  EXPECT_EQ(text, "#fi");
}

// A zero entry of a TrueType encoding reads exactly as the "Gxx" name of
// its own code would.
TEST(ZeroEntry, MatchesTheCodesOwnName) {
  const EncodingVector E = TrueTypeEncoding();
  for (int c = 0; c < 255; ++c) {
    std::string text;
    TranslateByte(E, static_cast<unsigned char>(c), text);
    EXPECT_EQ(text, TextOf(540 + c)) << "code " << c;
  }
}

TEST(TrueType, UpperCaseNamesFoldOntoLowerCase) {
  for (int k = 0; k < 256; ++k) EXPECT_EQ(TextOf(796 + k), TextOf(540 + k)) << "code " << k;
}

TEST(TrueType, PlainCodesGiveTheirByte) {
  for (int k = 32; k < 256; ++k) {
    if (k >= 130 && k <= 159) continue;
    const std::string want(1, k == 0xAD ? '-' : static_cast<char>(k));
    EXPECT_EQ(TextOf(540 + k), want) << "code " << k;
  }
}

TEST(Dvips, BothNamesOfACodeShareARow) {
  for (int c = 0; c < 128; ++c) EXPECT_EQ(TextOf(284 + c), TextOf(1052 + c)) << "code " << c;
}

TEST(Latin1, IndexIsItsOwnByte) {
  for (int g = 1; g < 256; ++g) {
    const std::string want(1, g == 0xAD ? '-' : static_cast<char>(g));
    EXPECT_EQ(TextOf(g), want) << "glyph index " << g;
  }
}

TEST(NoText, HighOneCharacterNames) {
  for (int g = 412; g < 540; ++g) EXPECT_EQ(TextOf(g), "#") << "glyph index " << g;
}

// What every accepted index may append: 0 bytes only for .notdef, at most
// 8, never a zero byte and never the soft hyphen.
TEST(AllIndices, FitTheOutput) {
  std::vector<int32_t> all;
  for (int32_t g = 0; g < 1180; ++g) all.push_back(g);
  all.push_back(9999);
  for (int32_t g : all) {
    const std::string text = TextOf(g);
    EXPECT_EQ(text.empty(), g == 0) << "glyph index " << g;
    EXPECT_LE(text.size(), 8u) << "glyph index " << g;
    EXPECT_EQ(text.find('\0'), std::string::npos) << "glyph index " << g;
    EXPECT_EQ(text.find('\xAD'), std::string::npos) << "glyph index " << g;
  }
}

TEST(HyphenRule, EmptyTextStaysEmpty) {
  std::string text;
  TranslateByte(PlainEncoding(), 'x', text);
  EXPECT_EQ(text, "");
}

TEST(HyphenRule, RunsAfterAByteThatAppendsNothing) {
  std::string text = "a\xAD";
  TranslateByte(PlainEncoding(), 'x', text);
  EXPECT_EQ(text, "a-");
}

TEST(HyphenRule, OnlyTheLastByteIsLookedAt) {
  EncodingVector E = PlainEncoding();
  E['x'] = 65;
  std::string text = "\xAD" "b";
  TranslateByte(E, 'x', text);
  EXPECT_EQ(text, "\xAD" "bA");
}

TEST(TranslateByte, AppendsInByteOrder) {
  EncodingVector E = PlainEncoding();
  E['a'] = 266;   // fi
  E['b'] = 1149;  // "97"
  E['c'] = 1066;  // "14"
  E['-'] = 173;   // hyphen
  std::string text = "x";
  for (unsigned char c : std::string("abc-a")) TranslateByte(E, c, text);
  EXPECT_EQ(text, "xfiaffi-fi");
}

// The bytes before an unknown index stay as they were appended.
TEST(TranslateByte, StopsInMidString) {
  EncodingVector E = PlainEncoding();
  E['a'] = 266;
  E['b'] = 1180;
  std::string text;
  TranslateByte(E, 'a', text);
  EXPECT_STREQ(CrashMessage(E, 'b', text), "unknown glyph index");
  EXPECT_EQ(text, "fi");
}

}  // namespace
