#include "reader/glyphs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reader/encode.h"
#include "reader/records.h"

namespace {

using EncodingVector = std::array<int32_t, 256>;

// Translates code c of encoding E onto text in charset.
void TranslateText(const EncodingVector& E, unsigned char c, Text& text,
                   Charset charset = Charset::latin1) {
  Encoding encoding;
  encoding.Assign(E);
  GlyphTranslator(charset).Translate(encoding, c, text);
}

void Translate(const EncodingVector& E, unsigned char c, std::string& text,
               Charset charset = Charset::latin1) {
  Text t;
  t.bytes = text;
  TranslateText(E, c, t, charset);
  text = t.bytes;
}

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
  Translate(E, 'x', text);
  return text;
}

// The message that the stream was rejected with, or nullptr if it was not.
const char* CrashMessage(const EncodingVector& E, unsigned char c, std::string& text) {
  try {
    Translate(E, c, text);
  } catch (const MalformedReport& m) {
    return m.what;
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
    GlyphCase{1, "#"},         // a .notdef position: a control byte
    GlyphCase{65, "A"},
    GlyphCase{39, "'"},         // quoteright
    GlyphCase{96, "`"},         // quoteleft
    GlyphCase{45, "-"},         // minus
    GlyphCase{173, "-"},        // hyphen
    GlyphCase{152, "\xA8"},     // dieresis alone: its printable form
    GlyphCase{233, "\xE9"},     // eacute
    GlyphCase{255, "\xFF"}));

INSTANTIATE_TEST_SUITE_P(Special, GlyphText, testing::Values(
    GlyphCase{256, "''"},       // quotedblright
    GlyphCase{257, "S"},        // Scaron: the letter alone
    GlyphCase{258, "+"},        // dagger
    GlyphCase{262, "L"},        // Lslash
    GlyphCase{263, "..."},      // ellipsis
    GlyphCase{266, "fi"},       // ligature
    GlyphCase{267, "."},        // bullet
    GlyphCase{268, "o/oo"},     // perthousand
    GlyphCase{269, "''"},       // quotedblbase
    GlyphCase{270, "--"},       // endash
    GlyphCase{271, "---"},      // emdash
    GlyphCase{272, "^TM"},      // trademark
    GlyphCase{276, "Y"},        // Ydieresis
    GlyphCase{279, "``"},       // quotedblleft
    GlyphCase{281, "'"},        // quotesingle
    GlyphCase{282, "z"},        // zcaron
    GlyphCase{283, "OE"}));

INSTANTIATE_TEST_SUITE_P(Dvips, GlyphText, testing::Values(
    GlyphCase{284, "\\Gamma"},  // row 0
    GlyphCase{294, "\\Omega"},  // row 10
    GlyphCase{295, "ff"},       // row 11
    GlyphCase{299, "ffl"},      // row 15
    GlyphCase{300, "i"},        // row 16, dotless i
    GlyphCase{304, "#"},        // row 20, caron: Latin-1 has none
    GlyphCase{312, "\xF8"},     // row 28, oslash
    GlyphCase{315, "\xD8"},     // row 31, Oslash
    GlyphCase{316, "/"},        // row 32
    GlyphCase{318, "''"},       // row 34
    GlyphCase{329, "-"},        // row 45, through the hyphen rule
    GlyphCase{344, "!"},        // row 60
    GlyphCase{346, "?"},        // row 62
    GlyphCase{376, "``"},       // row 92
    GlyphCase{378, "^"},        // row 94, circumflex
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
    GlyphCase{669, "#"},        // G81, a control code
    GlyphCase{670, "'"},        // G82, first typographic row
    GlyphCase{675, "#"},        // G87
    GlyphCase{676, "^"},        // G88
    GlyphCase{687, "``"},       // G93
    GlyphCase{699, "Y"},        // G9f, last typographic row
    GlyphCase{700, "\xA0"},     // Ga0
    GlyphCase{713, "-"},        // Gad, through the hyphen rule
    GlyphCase{781, "\xF1"},     // Gf1
    GlyphCase{795, "\xFF"},     // Gff
    GlyphCase{796, "#"},        // G00 upper-case, folded
    GlyphCase{861, "A"},        // G41 upper-case
    GlyphCase{926, "'"},        // G82 upper-case
    GlyphCase{1037, "\xF1"},    // GF1
    GlyphCase{1051, "\xFF"}));  // GFF

// The accents of ISOLatin1Encoding alone, and its .notdef positions.
INSTANTIATE_TEST_SUITE_P(Accents, GlyphText, testing::Values(
    GlyphCase{127, "#"},        // .notdef
    GlyphCase{143, "#"},        // .notdef
    GlyphCase{144, "i"},        // dotlessi
    GlyphCase{145, "`"},        // grave
    GlyphCase{146, "\xB4"},     // acute
    GlyphCase{147, "^"},        // circumflex, as groff sets "^"
    GlyphCase{148, "~"},        // tilde, as groff sets "~"
    GlyphCase{149, "\xAF"},     // macron
    GlyphCase{150, "#"},        // breve
    GlyphCase{151, "#"},        // dotaccent
    GlyphCase{154, "\xB0"},     // ring
    GlyphCase{155, "\xB8"},     // cedilla
    GlyphCase{157, "\""},       // hungarumlaut
    GlyphCase{158, "#"},        // ogonek
    GlyphCase{159, "#"},        // caron
    GlyphCase{668, "EUR"},      // G80, the euro sign
    GlyphCase{307, "\xB0"},     // row 23, ring
    GlyphCase{409, "\""}));     // row 125, hungarumlaut

// The same glyphs in UTF-8.
std::string Utf8Of(int32_t g) {
  EncodingVector E = PlainEncoding();
  E['x'] = g;
  std::string text;
  Translate(E, 'x', text, Charset::utf8);
  return text;
}

class GlyphUtf8 : public testing::TestWithParam<GlyphCase> {};

TEST_P(GlyphUtf8, Renders) { EXPECT_EQ(Utf8Of(GetParam().g), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Utf8, GlyphUtf8, testing::Values(
    GlyphCase{0, ""},
    GlyphCase{65, "A"},
    GlyphCase{39, "\u2019"},    // quoteright
    GlyphCase{96, "\u2018"},    // quoteleft
    GlyphCase{45, "-"},         // minus, as a user types it
    GlyphCase{173, "-"},        // hyphen
    GlyphCase{233, "\u00E9"},   // eacute
    GlyphCase{147, "^"},        // circumflex
    GlyphCase{148, "~"},        // tilde
    GlyphCase{152, "\u00A8"},   // dieresis
    GlyphCase{159, "\u02C7"},   // caron
    GlyphCase{256, "\u201D"},   // quotedblright
    GlyphCase{257, "\u0160"},   // Scaron
    GlyphCase{262, "\u0141"},   // Lslash
    GlyphCase{266, "fi"},       // the ligature as its letters
    GlyphCase{267, "\u2022"},   // bullet
    GlyphCase{268, "\u2030"},   // perthousand
    GlyphCase{269, "\u201E"},   // quotedblbase
    GlyphCase{270, "\u2013"},   // endash
    GlyphCase{271, "\u2014"},   // emdash
    GlyphCase{272, "\u2122"},   // trademark
    GlyphCase{274, "\u0142"},   // lslash
    GlyphCase{277, "fl"},
    GlyphCase{279, "\u201C"},   // quotedblleft
    GlyphCase{281, "'"},        // quotesingle
    GlyphCase{283, "\u0152"},   // OE
    GlyphCase{284, "\u0393"},   // dvips row 0, Gamma
    GlyphCase{294, "\u03A9"},   // row 10, Omega
    GlyphCase{295, "ff"},       // row 11
    GlyphCase{298, "ffi"},      // row 14
    GlyphCase{299, "ffl"},      // row 15
    GlyphCase{300, "\u0131"},   // row 16, dotless i
    GlyphCase{316, "/"},        // row 32, the stroke of an l
    GlyphCase{318, "\u201D"},   // row 34
    GlyphCase{329, "-"},        // row 45
    GlyphCase{344, "\u00A1"},   // row 60, inverted exclamation mark
    GlyphCase{346, "\u00BF"},   // row 62
    GlyphCase{376, "\u201C"},   // row 92
    GlyphCase{410, "~"},        // row 126, tilde
    GlyphCase{1066, "ffi"},     // "14"
    GlyphCase{412, "#"},        // a one-character name of a high byte
    GlyphCase{9999, "#"},
    GlyphCase{540, "#"},        // G00, a control code
    GlyphCase{605, "A"},        // G41
    GlyphCase{668, "\u20AC"},   // G80, the euro sign
    GlyphCase{682, "\u017D"},   // G8E
    GlyphCase{687, "\u201C"},   // G93
    GlyphCase{692, "~"},        // G98, small tilde
    GlyphCase{713, "-"},        // Gad
    GlyphCase{781, "\u00F1"}));  // Gf1

bool ValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char b = s[i];
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t j = 1; j < n; ++j)
      if ((static_cast<unsigned char>(s[i + j]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

bool HasControl(const std::string& s, Charset charset) {
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char b = s[i];
    if (b < 0x20 || b == 0x7F) return true;
    if (charset == Charset::latin1 && b >= 0x80 && b < 0xA0) return true;
    // C1 controls in UTF-8 are U+0080 to U+009F: C2 80 to C2 9F.
    if (charset == Charset::utf8 && b == 0xC2 && i + 1 < s.size() &&
        static_cast<unsigned char>(s[i + 1]) < 0xA0)
      return true;
  }
  return false;
}

// Every accepted index, and every code read as Latin-1 itself: no control
// byte in either character set, valid UTF-8, and the same width in both,
// so that both join the same words.
TEST(AllIndices, NoControlBytesAndOneWidth) {
  std::vector<int32_t> all;
  for (int32_t g = 0; g < 1180; ++g) all.push_back(g);
  for (int32_t c = 0; c < 256; ++c) all.push_back(kRawCodeFirst + c);
  all.push_back(9999);
  for (int32_t g : all) {
    EncodingVector E = PlainEncoding();
    E['x'] = g;
    Text latin1, utf8;
    TranslateText(E, 'x', latin1);
    TranslateText(E, 'x', utf8, Charset::utf8);
    EXPECT_FALSE(HasControl(latin1.bytes, Charset::latin1)) << "glyph index " << g;
    EXPECT_FALSE(HasControl(utf8.bytes, Charset::utf8)) << "glyph index " << g;
    EXPECT_TRUE(ValidUtf8(utf8.bytes)) << "glyph index " << g;
    EXPECT_EQ(latin1.width, latin1.bytes.size()) << "glyph index " << g;
    EXPECT_EQ(latin1.width, utf8.width) << "glyph index " << g;
    EXPECT_EQ(latin1.empty(), utf8.empty()) << "glyph index " << g;
  }
}

// A font whose names mean nothing has its codes read as Latin-1: the
// control codes among them, which would reach the terminal, give "#".
TEST(RawCodes, ControlCodesGiveNoText) {
  const std::vector<std::pair<int, std::string>> cases = {
      {0, ""}, {7, "#"}, {27, "#"}, {31, "#"}, {65, "A"}, {127, "#"}, {0x9B, "#"},
      {0x9F, "#"}, {0xA0, "\xA0"}, {0xAD, "-"}, {0xE9, "\xE9"}, {0xFF, "\xFF"},
  };
  for (const auto& [c, want] : cases) {
    EncodingVector E = PlainEncoding();
    E['x'] = kRawCodeFirst + c;
    std::string text, utf8;
    Translate(E, 'x', text);
    Translate(E, 'x', utf8, Charset::utf8);
    EXPECT_EQ(text, want) << "code " << c;
    EXPECT_TRUE(ValidUtf8(utf8) && !HasControl(utf8, Charset::utf8)) << "code " << c;
  }
}

// Glyphs that the stream gives by their characters.
struct UnicodeCase {
  std::u32string cps;
  std::string latin1, utf8;
};

void PrintTo(const UnicodeCase& c, std::ostream* os) {
  for (char32_t cp : c.cps) *os << "U+" << std::hex << static_cast<uint32_t>(cp) << " ";
}

class UnicodeText : public testing::TestWithParam<UnicodeCase> {};

TEST_P(UnicodeText, RendersInBoth) {
  GlyphTranslator translators[] = {GlyphTranslator(Charset::latin1),
                                   GlyphTranslator(Charset::utf8)};
  std::string texts[2];
  for (int i = 0; i < 2; ++i) {
    Encoding E;
    E.Assign(PlainEncoding());
    E.glyphs['x'] = translators[i].Register(GetParam().cps.data(), GetParam().cps.size());
    Text t;
    translators[i].Translate(E, 'x', t);
    texts[i] = t.bytes;
  }
  const std::string &latin1 = texts[0], &utf8 = texts[1];
  EXPECT_EQ(latin1, GetParam().latin1);
  EXPECT_EQ(utf8, GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Names, UnicodeText, testing::Values(
    UnicodeCase{U"\u20AC", "EUR", "\u20AC"},            // Euro
    UnicodeCase{U"\u03B1", "#", "\u03B1"},              // alpha, from Symbol
    UnicodeCase{U"\u041F", "#", "\u041F"},              // uni041F, afii10033
    UnicodeCase{U"\uFB00", "ff", "ff"},                  // ff
    UnicodeCase{U"\uFB03", "ffi", "ffi"},                // ffi, uniFB03
    UnicodeCase{U"ffi", "ffi", "ffi"},                   // f_f_i
    UnicodeCase{U"\u2212", "-", "-"},                    // uni2212, the minus
    UnicodeCase{U"\u2010", "-", "-"},                    // a hyphen
    UnicodeCase{U"\u201C", "``", "\u201C"},              // the stand-ins stay in Latin-1
    UnicodeCase{U"\u2014", "---", "\u2014"},
    UnicodeCase{U"\u2022", ".", "\u2022"},
    UnicodeCase{U"\u0160", "S", "\u0160"},              // letters with accents Latin-1 lacks
    UnicodeCase{U"\u0142", "l", "\u0142"},
    UnicodeCase{U"\u1EBD", "e", "\u1EBD"},
    UnicodeCase{U"\u00E9", "\xE9", "\u00E9"},
    UnicodeCase{U"\u0301", "\xB4", "\u0301"},           // a combining accent alone
    UnicodeCase{U"\u0007", "#", "#"},                    // a bell
    UnicodeCase{U"\u202E", "#", "#"},                    // a direction override
    UnicodeCase{U"\u2028", "#", "#"},                    // a line separator
    UnicodeCase{U"A\u030A", "\xC5", "\u00C5"},           // uni0041030A: composed
    UnicodeCase{U"q\u0308", "q\xA8", "q\u0308"},          // no such letter
    UnicodeCase{U"\U0001D400", "#", "\U0001D400"}));     // beyond the first plane

// A glyph that stands for several characters is held in a fixed room of
// four bytes a character: no character's text is longer in either
// character set, and the longest glyph comes out whole.
TEST(UnicodeGlyphs, EveryCharacterFitsItsRoom) {
  for (char32_t cp = 1; cp <= 0x10FFFF; ++cp) {
    std::string latin1, utf8;
    AppendLatin1(cp, latin1);
    AppendUtf8(cp, utf8);
    ASSERT_LE(latin1.size(), 4u) << std::hex << static_cast<uint32_t>(cp);
    ASSERT_LE(utf8.size(), 4u) << std::hex << static_cast<uint32_t>(cp);
  }
  for (char32_t cp : {U'\u2030', U'\U0010FFFD'}) {
    std::u32string cps(contract::kMaxCharacters, cp);
    for (Charset charset : {Charset::latin1, Charset::utf8}) {
      GlyphTranslator t(charset);
      Encoding E;
      E.Assign(PlainEncoding());
      E.glyphs['x'] = t.Register(cps.data(), cps.size());
      Text text;
      t.Translate(E, 'x', text);
      std::string one;
      (charset == Charset::utf8 ? AppendUtf8 : AppendLatin1)(cp, one);
      std::string all;
      for (size_t i = 0; i < cps.size(); ++i) all += one;
      EXPECT_EQ(all, text.bytes) << std::hex << static_cast<uint32_t>(cp);
    }
  }
}

TEST(UnicodeGlyphs, SameCharactersShareAnEntry) {
  GlyphTranslator t(Charset::utf8);
  const char32_t a[] = {0x3B1}, b[] = {0x3B2};
  int32_t ga = t.Register(a, 1);
  EXPECT_EQ(ga, t.Register(a, 1));
  EXPECT_NE(ga, t.Register(b, 1));
}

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
  Translate(E, 'A', text);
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
    Translate(E, 'A', text);
    EXPECT_EQ(text, "A") << "marker at " << pos;
  }
}

TEST(ZeroEntry, PlainEncodingAppendsNothing) {
  EncodingVector E = PlainEncoding();
  std::string text = "ab";
  for (int c = 0; c < 256; ++c) Translate(E, static_cast<unsigned char>(c), text);
  EXPECT_EQ(text, "ab");
}

TEST(ZeroEntry, TrueTypeCodeStandsForItself) {
  const EncodingVector E = TrueTypeEncoding();
  const std::vector<std::pair<unsigned char, std::string>> cases = {
      {65, "A"}, {10, "#"}, {0, "#"}, {31, "#"}, {32, " "}, {129, "#"},
      {130, "'"}, {147, "``"}, {159, "Y"}, {160, "\xA0"}, {173, "-"}, {254, "\xFE"},
      {255, "A"},  // the marker entry itself, taken as it is
  };
  for (const auto& [c, want] : cases) {
    std::string text;
    Translate(E, c, text);
    EXPECT_EQ(text, want) << "code " << int(c);
  }
}

TEST(ZeroEntry, OnlyZeroEntriesAreRead) {
  EncodingVector E = TrueTypeEncoding();
  E['A'] = 9999;
  E['B'] = 266;
  std::string text;
  Translate(E, 'A', text);
  Translate(E, 'B', text);
  EXPECT_EQ(text, "#fi");
}

// A zero entry of a TrueType encoding reads exactly as the "Gxx" name of
// its own code would.
TEST(ZeroEntry, MatchesTheCodesOwnName) {
  const EncodingVector E = TrueTypeEncoding();
  for (int c = 0; c < 255; ++c) {
    std::string text;
    Translate(E, static_cast<unsigned char>(c), text);
    EXPECT_EQ(text, TextOf(540 + c)) << "code " << c;
  }
}

TEST(TrueType, UpperCaseNamesFoldOntoLowerCase) {
  for (int k = 0; k < 256; ++k) EXPECT_EQ(TextOf(796 + k), TextOf(540 + k)) << "code " << k;
}

TEST(TrueType, PlainCodesGiveTheirByte) {
  for (int k = 32; k < 256; ++k) {
    if (k >= 127 && k <= 159) continue;
    const std::string want(1, k == 0xAD ? '-' : static_cast<char>(k));
    EXPECT_EQ(TextOf(540 + k), want) << "code " << k;
  }
}

TEST(Dvips, BothNamesOfACodeShareARow) {
  for (int c = 0; c < 128; ++c) EXPECT_EQ(TextOf(284 + c), TextOf(1052 + c)) << "code " << c;
}

TEST(Latin1, IndexIsItsOwnByte) {
  for (int g = 32; g < 256; ++g) {
    if (g >= 127 && g < 160) continue;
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
  Translate(PlainEncoding(), 'x', text);
  EXPECT_EQ(text, "");
}

TEST(HyphenRule, RunsAfterAByteThatAppendsNothing) {
  std::string text = "a\xAD";
  Translate(PlainEncoding(), 'x', text);
  EXPECT_EQ(text, "a-");
}

TEST(HyphenRule, OnlyTheLastByteIsLookedAt) {
  EncodingVector E = PlainEncoding();
  E['x'] = 65;
  std::string text = "\xAD" "b";
  Translate(E, 'x', text);
  EXPECT_EQ(text, "\xAD" "bA");
}

TEST(Translate, AppendsInByteOrder) {
  EncodingVector E = PlainEncoding();
  E['a'] = 266;   // fi
  E['b'] = 1149;  // "97"
  E['c'] = 1066;  // "14"
  E['-'] = 173;   // hyphen
  std::string text = "x";
  for (unsigned char c : std::string("abc-a")) Translate(E, c, text);
  EXPECT_EQ(text, "xfiaffi-fi");
}

// The bytes before an unknown index stay as they were appended.
TEST(Translate, StopsInMidString) {
  EncodingVector E = PlainEncoding();
  E['a'] = 266;
  E['b'] = 1180;
  std::string text;
  Translate(E, 'a', text);
  EXPECT_STREQ(CrashMessage(E, 'b', text), "unknown glyph index");
  EXPECT_EQ(text, "fi");
}

// A string translated at once is the string translated byte after byte:
// the same bytes, width and first and last glyphs, wherever its runs of
// plain ASCII glyphs start and end, in both character sets.
TEST(Translate, StringIsItsBytesOneByOne) {
  EncodingVector E = PlainEncoding();
  for (int c = 'a'; c <= 'z'; ++c) E[c] = c;
  E['A'] = 266;   // fi
  E['Q'] = 39;    // quotesingle, no plain byte
  E['M'] = 45;    // hyphen-minus
  E['G'] = 96;    // grave
  E['H'] = 173;   // soft hyphen, a plain hyphen in Latin-1
  E['E'] = 0xE9;  // eacute
  E['N'] = 0;     // .notdef: no text
  const char* strings[] = {"", "abc", "A", "Aabc", "abcA", "abAcd", "QaQ", "aMb", "Ga", "aH",
                           "aHb", "E", "aEEb", "N", "NNa", "aN", "aNN", "NaN", "AQMGHEN"};
  // Text already there, such as one that ends in a soft hyphen.
  const char* befores[] = {"", "x", "x\xAD"};
  for (Charset charset : {Charset::latin1, Charset::utf8}) {
    Encoding encoding;
    encoding.Assign(E);
    const GlyphTranslator glyphs(charset);
    for (const char* before : befores) {
      for (const char* bytes : strings) {
        Text whole, oneByOne;
        whole.bytes = oneByOne.bytes = before;
        glyphs.Translate(encoding, std::string_view(bytes), whole);
        for (const char* b = bytes; *b; ++b)
          glyphs.Translate(encoding, static_cast<unsigned char>(*b), oneByOne);
        const std::string what = std::string("\"") + before + "\" + \"" + bytes + "\" in " +
                                 (charset == Charset::utf8 ? "UTF-8" : "Latin-1");
        EXPECT_EQ(whole.bytes, oneByOne.bytes) << what;
        EXPECT_EQ(whole.width, oneByOne.width) << what;
        EXPECT_EQ(whole.first.cp, oneByOne.first.cp) << what;
        EXPECT_EQ(whole.first.bytes, oneByOne.first.bytes) << what;
        EXPECT_EQ(whole.first.width, oneByOne.first.width) << what;
        EXPECT_EQ(whole.last.cp, oneByOne.last.cp) << what;
        EXPECT_EQ(whole.last.bytes, oneByOne.last.bytes) << what;
        EXPECT_EQ(whole.last.width, oneByOne.last.width) << what;
      }
    }
  }
}

}  // namespace
