// The font tables, filled from directives parsed in memory.
#include "reader/fonts.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "reader/stream.h"
#include "reader/test_streams.h"

namespace {

using namespace test_streams;

// The tables that a stream of QM, QE and QF directives fills.
FontTables Load(const std::string& stream) {
  FontTables t;
  StreamParser parser(stream);
  for (;;) {
    switch (parser.Next()) {
      case Directive::metrics: t.Add(parser.metrics()); break;
      case Directive::encoding: t.Add(parser.encoding()); break;
      case Directive::font: t.Add(parser.font()); break;
      case Directive::end: return t;
      default: ADD_FAILURE() << "unexpected directive in " << stream; return t;
    }
  }
}

// The encoding that a QE gives a font.
Encoding EncodingOf(const std::string& qe) {
  FontTables t = Load(qe + Metrics(1, 0, 0, 1, 1) + FontLine(1, 0, 0, 0, 0));
  return *t.FindFont(1)->encoding;
}

// What the tables rejected the stream with, or "".
std::string Rejection(const std::string& stream) {
  try {
    Load(stream);
  } catch (const MalformedReport& m) {
    return m.what;
  }
  return "";
}

TEST(FontTables, EncodingCountsAndLetterFallback) {
  struct Case {
    std::string stream;
    int code, expected;
  } cases[] = {
      {"QE 1 0 \n", 65, kRawCodeFirst + 65},    // empty: every code is read as Latin-1
      {"QE 1 0 \n", 200, kRawCodeFirst + 200},
      {"QE 1 -4 \n", 7, kRawCodeFirst + 7},     // negative count reads nothing
      {"QE 1 2 70 71 \n", 0, 70},               // short: read entries stay
      {"QE 1 2 70 71 \n", 1, 71},
      {"QE 1 2 9999 71 \n", 0, kRawCodeFirst},  // and its unknown entries become their codes
      {"QE 1 2 70 71 \n", 255, kRawCodeFirst + 255},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, EncodingOf(c.stream).glyphs[c.code]) << c.stream << " code " << c.code;

  // With the letters known, 9999 entries stay 9999.
  std::string full = "QE 1 256 ";
  for (int c = 0; c < 256; ++c) full += (c < 97 ? "9999 " : std::to_string(c) + " ");
  const Encoding e = EncodingOf(full);
  EXPECT_EQ(9999, e.glyphs[40]);
  EXPECT_EQ(97, e.glyphs[97]);
}

TEST(FontTables, NumbersAreIndependentAndAnyUpToTheBound) {
  const std::string tables = "QE 5 0 \nQE 150 0 \nQE 100 0 \n" + Metrics(99, 0, 0, 1, 1) +
                             Metrics(250, 0, 0, 1, 1);
  FontTables t = Load(tables + FontLine(400, 0, 0, 0, 0, 5, 99) +
                      FontLine(4194304, 0, 0, 0, 0, 150, 250) + FontLine(3, 0, 0, 0, 0, 100, 99));
  EXPECT_NE(nullptr, t.FindFont(400));
  EXPECT_NE(nullptr, t.FindFont(4194304));
  EXPECT_NE(nullptr, t.FindFont(3));
  EXPECT_EQ(nullptr, t.FindFont(1));
  EXPECT_EQ(nullptr, t.FindFont(-1));
  struct Case {
    int e, m;
    const char* rejection;
  } cases[] = {
      {6, 99, "undefined encoding number"}, {-1, 99, "undefined encoding number"},
      {300, 99, "undefined encoding number"}, {5, 98, "undefined metric number"},
      {5, 5, "undefined metric number"},  // an encoding's number is not a metrics table's
      {99, 5, "undefined encoding number"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.rejection, Rejection(tables + FontLine(1, 0, 0, 0, 0, c.e, c.m))) << c.e << " " << c.m;
  EXPECT_EQ("number too large", Rejection(tables + FontLine(4194305, 0, 0, 0, 0, 5, 99)));
}

// An encoding knows whether it is a TrueType font's: it names a "Gxx" glyph
// anywhere, in lower or upper case.
TEST(FontTables, EncodingKnowsWhetherItIsTrueType) {
  struct Case {
    std::string stream;
    bool trueType;
  } cases[] = {
      {Latin1(1), false},
      {"QE 1 1 540 \n", true},    // G00
      {"QE 1 1 1051 \n", true},   // GFF
      {"QE 1 1 539 \n", false},   // the last one-character name
      {"QE 1 1 1052 \n", false},  // "0"
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.trueType, EncodingOf(c.stream).trueType) << c.stream;
  }
  std::string last = "QE 1 256 ";
  for (int c = 0; c < 256; ++c) last += c == 255 ? "605 " : "0 ";
  EXPECT_TRUE(EncodingOf(last).trueType);
}

// Seen through a font whose y unit is 10000 device units: the box, in
// character units, times 10, across the baseline.
TEST(FontTables, EmptyMetricsBoxIsRebuiltFromAdvances) {
  struct Case {
    std::string metrics;
    double descent, ascent;
  } cases[] = {
      {Metrics(1, 0, 0, 0, 0, 500), 15, -45},  // from the widest advance, 5
      {Metrics(1, 0, 0, 0, 0, -300), 0, 0},    // no advance: the box stays empty
      {Metrics(1, 5, -100, 5, 200), 10, -20},  // degenerate but not empty: as read
  };
  for (const auto& c : cases) {
    FontTables t = Load(c.metrics + Latin1(1) + FontLine(1, 0, 0, 0, -1000000));
    EXPECT_DOUBLE_EQ(c.descent, t.FindFont(1)->descent.y) << c.metrics.substr(0, 20);
    EXPECT_DOUBLE_EQ(c.ascent, t.FindFont(1)->ascent.y) << c.metrics.substr(0, 20);
  }
}

TEST(FontTables, FontDescentAndAscent) {
  struct Case {
    int xx, xy, yx, yy;
    Pair descent, ascent;
  } cases[] = {
      {0, 0, 0, -1000, {0, 2}, {0, -9}},            // 11 units high: the box stands
      {0, 0, 0, -50, {0, 0.00075}, {0, -0.00225}},  // 0.55 high: rebuilt from the widest advance
      {0, 0, 1000, 0, {-0.015, 0}, {0.045, 0}},     // across the y axis, no advance: rebuilt
      {0, -1000, -1000, 0, {2, 0}, {-9, 0}},        // running up: 11 high across its baseline
      {0, 1000, 1000, 0, {-2, 0}, {9, 0}},          // running down
      {-1000, 0, 0, 1000, {0, -2}, {0, 9}},         // upside down
      {0, -1000, -50, 0, {0.00075, 0}, {-0.00225, 0}},  // running up, 0.55 high: rebuilt
      {-1000, 0, 0, -1000, {0, 2}, {0, -9}},            // glyphs mirrored left to right
      {1000, 0, 0, 1000, {0, -0.015}, {0, 0.045}},      // level, glyphs upside down: rebuilt
  };
  for (const auto& c : cases) {
    FontTables t = Load(Metrics(1, 0, -20000, 100000, 90000, 500) + Latin1(1) +
                        FontLine(1, c.xx, c.xy, c.yx, c.yy));
    const Font* f = t.FindFont(1);
    ASSERT_NE(nullptr, f);
    EXPECT_DOUBLE_EQ(c.descent.x, f->descent.x) << c.xy << " " << c.yx << " " << c.yy;
    EXPECT_DOUBLE_EQ(c.descent.y, f->descent.y) << c.xy << " " << c.yx << " " << c.yy;
    EXPECT_DOUBLE_EQ(c.ascent.x, f->ascent.x) << c.xy << " " << c.yx << " " << c.yy;
    EXPECT_DOUBLE_EQ(c.ascent.y, f->ascent.y) << c.xy << " " << c.yx << " " << c.yy;
  }
}

// What joining takes for a word space: the advance of the font's space
// code, on the page; and the em, from the box when the font's units are
// pixels.
TEST(FontTables, FontWordSpaceAndEm) {
  std::string g20 = "QE 1 33 ", noSpace = "QE 1 256 ";
  for (int c = 0; c < 33; ++c) g20 += (c == 32 ? "572" : std::to_string(c)) + " ";
  for (int c = 0; c < 256; ++c) noSpace += std::to_string(c == 32 ? 9999 : c) + " ";
  const std::string times = Metrics(1, 0, -20000, 100000, 90000, 50000, 25000);
  struct Case {
    const char* what;
    std::string stream;
    double wordSpace, em;
  } cases[] = {
      {"space of 250 units at 10", times + Latin1(1) + FontLine(1, 1000, 0, 0, -1000), 2.5, 10},
      {"turned a quarter", times + Latin1(1) + FontLine(1, 0, 1000, 1000, 0), 2.5, 10},
      {"G20", times + g20 + "\n" + FontLine(1, 1000, 0, 0, -1000), 2.5, 10},
      {"no space glyph", times + noSpace + "\n" + FontLine(1, 1000, 0, 0, -1000, 1, 1, 256), 0, 10},
      {"the code the stream gives", times + Latin1(1) + FontLine(1, 1000, 0, 0, -1000, 1, 1, 33), 5,
       10},
      // 1000 pixels are 120 units, the box 101 pixels high, advances 50.
      {"pixel units", Metrics(1, -500, -2300, 8800, 7800, 5000) + Latin1(1) +
                          FontLine(1, 12000, 0, 0, -12000), 6, 10.1},
      // Pixels whose units per em the stream gives, as dvips's bitmap fonts
      // at 600 dpi: 144 a em, 120 units a thousand.
      {"pixels, 144 an em", Metrics(1, -600, -3800, 14300, 13500, 5000) + Latin1(1) +
                                FontLine(1, 12000, 0, 0, -12000, 1, 1, 32, 14400), 6, 17.28},
      // pdftops's Type 3 fonts, 83.06 units an em: the box, 0.93 em high,
      // is not that of a bitmap font.
      {"83.06 units an em", Metrics(1, 100, -1800, 6700, 5900, 5000, 2767) + Latin1(1) +
                                FontLine(1, 11995, 0, 0, -11995, 1, 1, 32, 8306), 3.3190165,
       9.963047},
      // A Type 3 font that pdfwrite made at 10 points, shown at 1: its
      // matrix gives 204.79 units an em, but its box and advances are in
      // 2048 an em. The box, 3472 units high, gives the em.
      {"a size in the matrix", Metrics(1, -209000, -94800, 367300, 252400, 130000, 65100) +
                                   Latin1(1) + FontLine(1, 488, 0, 0, -488, 1, 1, 32, 20479),
       3.17688, 16.94336 / 1.2},
      // One unit per em (Type 42) at 10: advances and space in ems.
      {"one unit per em", Metrics(1, -40000, -50000, 200000, 190000, 50, 25) + Latin1(1) +
                              FontLine(1, 1000000, 0, 0, -1000000, 1, 1, 32, 100), 2.5, 10},
      {"2048 units per em", Metrics(1, -40000, -50000, 200000, 190000, 102400, 51200) + Latin1(1) +
                                FontLine(1, 488, 0, 0, -488, 1, 1, 32, 204800), 2.49856, 9.99424},
      {"a thousand, said", times + Latin1(1) + FontLine(1, 1000, 0, 0, -1000, 1, 1, 32, 100000),
       2.5, 10},
      {"no size: a thousand", times + Latin1(1) + FontLine(1, 1000, 0, 0, -1000, 1, 1, 32, 0), 2.5,
       10},
  };
  for (const auto& c : cases) {
    FontTables t = Load(c.stream);
    ASSERT_NE(nullptr, t.FindFont(1)) << c.what;
    EXPECT_NEAR(c.wordSpace, t.FindFont(1)->wordSpace, 1e-9) << c.what;
    EXPECT_NEAR(c.em, t.FindFont(1)->em, 1e-9) << c.what;
  }
}

// A box in other units than the glyphs (a Type 42 font's box in its
// TrueType's 2048 units, its glyphs in ems) is rebuilt from the advances;
// one up to four ems high stands.
TEST(FontTables, BoxTallerThanFourEmsIsRebuilt) {
  struct Case {
    int bottom, top;
    double descent, ascent;
  } cases[] = {
      {-400, 1900, 1.5, -4.5},  // 2300 units in an em of 1: rebuilt from the widest 0.5
      {-1, 3, 10, -30},         // 4 ems: stands
  };
  for (const auto& c : cases) {
    FontTables t = Load(Metrics(1, 0, c.bottom * 100, 100, c.top * 100, 50) + Latin1(1) +
                        FontLine(1, 1000000, 0, 0, -1000000, 1, 1, 32, 100));
    EXPECT_NEAR(c.descent, t.FindFont(1)->descent.y, 1e-9) << c.bottom << " " << c.top;
    EXPECT_NEAR(c.ascent, t.FindFont(1)->ascent.y, 1e-9) << c.bottom << " " << c.top;
  }
}

TEST(FontTables, HeightOfExactlyTheLimitKeepsTheBox) {
  // yUnit (0, -1), box bottom -100 top 1000: 0.1 + 1.0 = 1.1 units.
  FontTables t =
      Load(Metrics(1, 0, -10000, 100000, 100000, 500) + Latin1(1) + FontLine(1, 0, 0, 0, -100));
  EXPECT_DOUBLE_EQ(0.1, t.FindFont(1)->descent.y);
  EXPECT_DOUBLE_EQ(-1.0, t.FindFont(1)->ascent.y);
}

// A font names an encoding by its slot: a later QE under that number
// changes it.
TEST(FontTables, FontFollowsItsEncodingsNumber) {
  FontTables t = Load(Metrics(1, 0, 0, 1, 1) + Latin1(1) + FontLine(1, 0, 0, 0, 0) + "QE 1 1 66 \n");
  EXPECT_EQ(66, t.FindFont(1)->encoding->glyphs[0]);
}

}  // namespace
