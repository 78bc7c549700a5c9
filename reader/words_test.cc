// The word assembler, on its own and fed from streams in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "reader/test_streams.h"
#include "reader/words.h"

namespace {

using namespace test_streams;

// The assembler on its own, as any source of glyphs feeds it, writing into
// memory, with one 10-unit face on a y-down page (space 2.5, box 2 below
// and 9 above the baseline).
struct Assembler {
  MemoryFile out;
  TextSink sink{out.get()};
  PageStage page{sink};
  WordAssembler words{page};
  Face face{{10, 0}, {0, -10}, {0, 2}, {0, -9}, 2.5, 10};

  static Text Ascii(const std::string& s) {
    Text t;
    t.bytes = s;
    t.width = s.size();
    t.first = {static_cast<char32_t>(s.front()), 1, 1};
    t.last = {static_cast<char32_t>(s.back()), 1, 1};
    return t;
  }
  // s from x to x + 5 per letter on the baseline y.
  void Show(double x, double y, const std::string& s) {
    words.AddString(face, {x, y}, {x + 5.0 * s.size(), y}, Ascii(s));
  }
  std::string Written() { return out.Written(); }
};

TEST(WordAssembler, JoinsBreaksAndEndsPages) {
  Assembler a;
  a.Show(100, 200, "ab");
  a.Show(111.4, 200, "cd");  // a gap under the join limit
  a.Show(123.9, 200, "ef");  // a word space
  a.Show(100, 212, "gh");    // the next line
  a.words.EndPage();
  a.Show(100, 200, "ij");
  a.words.EndText();  // after the last page: the line ends, no page
  EXPECT_EQ("abcd ef\ngh\n\f\nij\n", a.Written());
}

// A string painted again in its font less than 0.15 em from where it
// was, along and across, and less than half its advance along, is there
// once; anywhere else, or in another font, it is there again.
TEST(WordAssembler, StringPaintedAgainAtItsSpotIsThereOnce) {
  struct Case {
    const char* what;
    double dx, dy;
    bool otherFont;
    const char* expected;
  } cases[] = {
      {"fake bold", 0.4, 0, false, "bold\n\f\n"},
      {"drop shadow", -1.4, -1.4, false, "bold\n\f\n"},
      {"at the same spot", 0, 0, false, "bold\n\f\n"},
      {"0.15 em aside", 1.5, 0, false, "boldbold\n\f\n"},
      {"0.15 em across", 0, 1.5, false, "bold bold\n\f\n"},
      {"the next line", 0, 12, false, "bold\nbold\n\f\n"},
      {"another font of that size", 0.4, 0, true, "bold\n\f\n"},
  };
  for (const auto& c : cases) {
    Assembler a;
    Face other = a.face;
    a.Show(100, 200, "bold");
    a.words.AddString(c.otherFont ? other : a.face, {100 + c.dx, 200 + c.dy},
                      {120 + c.dx, 200 + c.dy}, Assembler::Ascii("bold"));
    a.words.EndPage();
    EXPECT_EQ(c.expected, a.Written()) << c.what;
  }
  // Another size, or a face set anew at its address with other units, is
  // other text.
  {
    Assembler a;
    a.Show(100, 200, "bold");
    a.face.xUnit = {12, 0};
    a.face.yUnit = {0, -12};
    a.words.AddString(a.face, {100.4, 200}, {120.4, 200}, Assembler::Ascii("bold"));
    a.words.EndPage();
    EXPECT_EQ("boldbold\n\f\n", a.Written());
  }
  // A letter set twice in a row, one glyph at a time, is two letters; a
  // string from before the page's end is no longer there.
  Assembler a;
  a.words.AddString(a.face, {100, 200}, {102.2, 200}, Assembler::Ascii("l"));
  a.words.AddString(a.face, {102.2, 200}, {104.4, 200}, Assembler::Ascii("l"));
  a.words.EndPage();
  a.Show(100, 200, "ll");
  a.words.EndPage();
  EXPECT_EQ("ll\n\f\nll\n\f\n", a.Written());
}

// Glyphs of right-to-left script placed leftward, one touching the one
// before, are one word; a word left of the last on its baseline goes on
// its line; Latin placed so still starts a line.
TEST(WordAssembler, LeftwardRightToLeftGlyphsJoin) {
  auto hebrew = [](char c) {
    Text t = Assembler::Ascii(std::string(1, c));
    t.first.cp = t.last.cp = U'\u05D0' + static_cast<char32_t>(c - 'a');
    return t;
  };
  Assembler a;
  double x = 200;
  for (char c : std::string("abc")) {  // 5 wide each, leftward
    a.words.AddString(a.face, {x - 5, 200}, {x, 200}, hebrew(c));
    x -= 5;
  }
  x -= 3;  // a word space
  for (char c : std::string("de")) {
    a.words.AddString(a.face, {x - 5, 200}, {x, 200}, hebrew(c));
    x -= 5;
  }
  a.Show(100, 200, "xy");  // left of the line, but Latin after Latin would be a new line
  a.Show(50, 200, "zz");
  a.words.EndPage();
  EXPECT_EQ("abc de xy\nzz\n\f\n", a.Written());
}

// A space painted after a word breaks it from the next piece, however
// little space is left between them (cairo moves back 0.04 to 0.08 em
// after each space), unless the piece is set back over the space's first
// half. A space elsewhere, or before the word's last piece, breaks nothing.
TEST(WordAssembler, PaintedSpaceBreaksWhateverShiftFollows) {
  struct Case {
    const char* what;
    Pair spaceStart;
    double next;  // where the next piece starts
    const char* expected;
  } cases[] = {
      {"0.08 em back", {110, 200}, 111.7, "ab cd\n\f\n"},
      {"0.1 em back", {110, 200}, 111.5, "ab cd\n\f\n"},
      {"from its middle", {110, 200}, 111.25, "ab cd\n\f\n"},
      {"over its first half", {110, 200}, 111.2, "abcd\n\f\n"},
      {"over all of it", {110, 200}, 110, "abcd\n\f\n"},
      {"a space on another line", {110, 260}, 111.7, "abcd\n\f\n"},
      {"a space before the word", {95, 200}, 111.7, "abcd\n\f\n"},
  };
  for (const auto& c : cases) {
    Assembler a;
    a.Show(100, 200, "ab");
    a.words.AddSpace(a.face, c.spaceStart, {c.spaceStart.x + 2.5, c.spaceStart.y});
    a.Show(c.next, 200, "cd");
    a.words.EndPage();
    EXPECT_EQ(c.expected, a.Written()) << c.what;
  }
  // Only the space since the word's last piece counts.
  Assembler a;
  a.Show(100, 200, "ab");
  a.words.AddSpace(a.face, {110, 200}, {112.5, 200});
  a.Show(111.7, 200, "cd");
  a.Show(122, 200, "ef");
  a.words.EndPage();
  EXPECT_EQ("ab cdef\n\f\n", a.Written());
}

// Latin glyphs painted one by one from the end of their line, each ending
// where the one after it starts, spell their words, and the words read
// from the left; the line goes on to the right as usual. Latin strings of
// more than a glyph placed so are words of their own, on a new line.
TEST(WordAssembler, LatinGlyphsPaintedFromTheEndSpellTheirWords) {
  Assembler a;
  const char* line = "of it";
  const double x[] = {100, 105, 110, 113, 118};  // a word space after "of"
  for (int i = 4; i >= 0; --i) {
    if (line[i] == ' ') continue;
    a.words.AddString(a.face, {x[i], 200}, {x[i] + 5, 200}, Assembler::Ascii(std::string(1, line[i])));
  }
  a.Show(126, 200, "now");
  a.Show(125, 220, "world");
  a.Show(100, 220, "hello");
  a.words.EndPage();
  EXPECT_EQ("of it now\nworld\nhello\n\f\n", a.Written());
}

// In a font of music notation, a glyph that carries no character (a
// notehead, a dot) is no word and parts none, and a symbol (a sharp) that
// touches no word is none; one that touches a word is part of it, as in a
// chord name. In a text font such a glyph is the unknown glyph's mark.
TEST(WordAssembler, NotationSymbolsAreNoWords) {
  auto glyph = [](char32_t cp) {
    Text t = Assembler::Ascii("#");
    t.first.cp = t.last.cp = cp;
    return t;
  };
  Assembler a;
  Face notation = a.face, text = a.face;
  notation.name = "Emmentaler-20";
  notation.notation = NotationFont(notation.name);
  text.name = "Times-Roman";
  ASSERT_TRUE(notation.notation);
  ASSERT_FALSE(NotationFont(text.name));
  a.Show(100, 200, "sing");
  a.words.AddString(notation, {120.5, 200}, {123, 200}, glyph(0));  // a dot
  a.Show(123.5, 200, "ing");
  a.words.AddString(notation, {160, 190}, {166, 190}, glyph(0));  // a notehead
  a.Show(100, 230, "F");
  a.words.AddString(notation, {105, 227}, {108, 227}, glyph(U'\u266F'));
  a.Show(108, 230, "m");
  a.words.AddString(notation, {150, 240}, {153, 240}, glyph(U'\u266F'));  // on the staff
  a.words.AddString(text, {100, 260}, {105, 260}, glyph(0));
  a.words.EndPage();
  EXPECT_EQ("singing\nF#m\n#\n\f\n", a.Written());
}

// An operator alone in a font without a space (TeX's symbol fonts) is
// set apart by gaps of 0.1 em, however shrunk; in a text font, and with
// less of a gap, it joins.
TEST(WordAssembler, OperatorsInMathFontsStandApart) {
  struct Case {
    const char* what;
    double gap;
    bool mathFont;
    const char* expected;
  } cases[] = {
      {"shrunk medium space", 1.1, true, "V0 - V1\n\f\n"},
      {"no space", 0.5, true, "V0-V1\n\f\n"},
      {"a text font's minus", 1.1, false, "V0-V1\n\f\n"},
  };
  for (const auto& c : cases) {
    Assembler a;
    Face math = a.face;
    math.wordSpace = 0;
    const Face& op = c.mathFont ? math : a.face;
    a.Show(100, 200, "V0");
    double x = 110 + c.gap;
    a.words.AddString(op, {x, 200}, {x + 5, 200}, Assembler::Ascii("-"));
    a.Show(x + 5 + c.gap, 200, "V1");
    a.words.EndPage();
    EXPECT_EQ(c.expected, a.Written()) << c.what;
  }
}

// Pieces of a long string are written at once, as one word that joins
// nothing; the next word is placed against the whole string.
TEST(WordAssembler, PiecesOfALongString) {
  Assembler a;
  a.Show(100, 200, "ab");
  const Pair end = {300, 200};
  a.words.AddPart(a.face, {110, 200}, Assembler::Ascii("xx"), WordAssembler::Part::first);
  a.words.AddPart(a.face, {110, 200}, Text{}, WordAssembler::Part::more);  // nothing translated
  a.words.AddLastPart(a.face, {110, 200}, Assembler::Ascii("yy"), end);
  a.Show(303, 200, "cd");
  a.words.EndPage();
  EXPECT_EQ("ab\nxxyy cd\n\f\n", a.Written());
}

// A pending word grows to kLongestWord bytes and no further.
TEST(WordAssembler, PendingWordIsBoundedAtTheLongestWord) {
  Assembler a;
  const std::string half(WordAssembler::kLongestWord / 2, 'a'), other(half.size(), 'c');
  a.Show(100, 200, half);
  a.Show(100, 200, other);  // joins, at the bound exactly
  a.Show(100, 200, "b");    // would pass it
  a.words.EndPage();
  EXPECT_EQ(half + other + " b\n\f\n", a.Written());
}

TEST(Assembly, JoinsSpacesAndBreaksByGeometry) {
  std::string s = kSetup;
  s += Str(1, 10000, 20000, "ab", 11000, 20000);
  s += Str(1, 11140, 20000, "cd", 12140, 20000);  // gap 1.4 < 1.5: joins
  s += Str(1, 12390, 20000, "ef", 13390, 20000);  // gap 2.5: a new word, same line
  s += Str(1, 10000, 21200, "gh", 11000, 21200);  // next line down
  s += "QP\nQP\n";
  EXPECT_EQ("abcd ef\ngh\n\f\n\f\n", Convert(s).text);
}

TEST(Assembly, JoinDecisions) {
  struct Case {
    const char* what;
    std::string second;  // after "ab" from (100, 200) to (110, 200)
    std::string text;
  } cases[] = {
      {"accent set back inside the word", Str(1, 10100, 20000, "'", 10100, 20000), "ab'"},
      // 0.3 of the advance per byte is 1.5, but a thin space of 1/6 em
      // joins: up to 0.175 em does.
      {"gap under 0.175 em", Str(1, 11174, 20000, "cd", 12174, 20000), "abcd"},
      {"gap of 0.175 em", Str(1, 11175, 20000, "cd", 12175, 20000), "ab cd"},
      {"set back but off the baseline", Str(1, 10100, 19900, "x", 10600, 19900), "ab x"},
      {"nothing translated", Str(1, 30000, 20000, std::string(1, '\0'), 30000, 20000) +
                                 Str(1, 11100, 20000, "c", 11600, 20000),
       "abc"},
      {"vertical neighbour", Str(1, 11000, 20100, "cd", 12000, 20100), "abcd"},
  };
  for (const auto& c : cases) {
    std::string s = kSetup + Str(1, 10000, 20000, "ab", 11000, 20000) + c.second + "QP\n";
    EXPECT_EQ(std::string(c.text) + "\n\f\n", Convert(s).text) << c.what;
  }
}

// The gap that breaks a word is judged against what the font says a word
// space is: its space character's advance, or for a font without one its
// em, with the advance per byte deciding in between.
TEST(Assembly, GapsAgainstTheWordSpace) {
  // All three are 10 units to the em (box -2 to 9) on a y-down page.
  // 1: a space of 2.5 and letters of 5, as Times at 10 points; 2: the same
  // font under another number; 3: letters of 10; 4 and 5: 1 and 3 without
  // a space character.
  std::string noSpace = "QE 2 256 ";
  for (int c = 0; c < 256; ++c) {
    if (c % 16 == 0) noSpace += '\n';
    noSpace += std::to_string(c == 32 ? 9999 : c) + " ";
  }
  const std::string fonts = Metrics(1, 0, -20000, 100000, 90000, 50000, 25000) + Latin1(1) +
                            FontLine(1, 1000, 0, 0, -1000) + FontLine(2, 1000, 0, 0, -1000) +
                            Metrics(2, 0, -20000, 100000, 90000, 100000, 25000) +
                            FontLine(3, 1000, 0, 0, -1000, 1, 2) + noSpace + "\n" +
                            FontLine(4, 1000, 0, 0, -1000, 2, 1, 256) + FontLine(5, 1000, 0, 0, -1000, 2, 2, 256);
  struct Case {
    const char* what;
    int font, second;  // the font of "ab" and of "cd"
    int gap;           // from the end of ab to cd, in hundredths
    const char* text;
  } cases[] = {
      // Space 2.5: gaps under 1.8 join, from 2.25 on they break.
      {"kern", 1, 1, -65, "abcd"},
      {"thin space of 1/6 em", 1, 1, 167, "abcd"},
      {"just under 0.72 of the space", 1, 1, 179, "abcd"},
      {"just over 0.72 of the space", 1, 1, 181, "ab cd"},
      {"italic correction where the font changes", 1, 2, 197, "abcd"},
      {"the same gap in one font", 1, 1, 197, "ab cd"},
      {"font change, just under 0.21 em", 1, 2, 205, "abcd"},
      {"font change, over 0.21 em", 1, 2, 211, "ab cd"},
      {"tracked wide letters: 0.3 of the advance is 3", 3, 3, 224, "abcd"},
      {"just over 0.9 of the space, however wide the letters", 3, 3, 226, "ab cd"},
      {"a folded word space", 1, 1, 250, "ab cd"},
      // No space character: 0.175 em joins, 0.185 em breaks.
      {"thin space without a space character", 4, 4, 167, "abcd"},
      {"TeX's narrowest space in Times", 4, 4, 190, "ab cd"},
      {"TeX's narrowest space in Computer Modern", 4, 4, 222, "ab cd"},
      {"between the limits, 0.3 of the advance", 4, 4, 180, "ab cd"},
      {"between the limits, wide letters", 5, 5, 180, "abcd"},
      {"font change without a space character", 4, 5, 186, "ab cd"},
  };
  auto width = [](int font) { return font == 3 || font == 5 ? 2000 : 1000; };  // of ab, cd
  for (const auto& c : cases) {
    int start = 10000 + width(c.font) + c.gap;
    std::string s = kSetup + fonts + Str(c.font, 10000, 20000, "ab", 10000 + width(c.font), 20000) +
                    Str(c.second, start, 20000, "cd", start + width(c.second), 20000) + "QP\n";
    EXPECT_EQ(std::string(c.text) + "\n\f\n", Convert(s).text) << c.what;
  }
}

// A gap reads the same whichever way the text runs: in a font of space 2.5
// (in-word gaps up to 1.8, breaks from 2.25), after "ab" in letters of 8 a
// letter of 6.5 reaches 0.3 of the narrower: it joins at 1.9 and breaks at
// 2.1 in every direction.
TEST(Assembly, GapsReadTheSameWhicheverWayTheTextRuns) {
  struct Way {
    const char* what;
    int ux, uy;  // the baseline's direction on the y-down page
  } ways[] = {{"right", 1, 0}, {"left", -1, 0}, {"up", 0, -1}, {"down", 0, 1}};
  for (const auto& w : ways) {
    // Glyphs upright along the baseline: y goes a quarter turn from x.
    const std::string font = Metrics(1, 0, -20000, 100000, 90000, 50000, 25000) + Latin1(1) +
                             FontLine(1, 1000 * w.ux, 1000 * w.uy, 1000 * w.uy, -1000 * w.ux);
    auto at = [&](int along) {
      return std::pair{30000 + w.ux * along, 30000 + w.uy * along};
    };
    for (auto [gap, text] : {std::pair{190, "abW"}, {210, "ab W"}}) {
      auto [x0, y0] = at(0);
      auto [x1, y1] = at(1600);
      auto [x2, y2] = at(1600 + gap);
      auto [x3, y3] = at(2250 + gap);
      std::string s = font + Str(1, x0, y0, "ab", x1, y1) + Str(1, x2, y2, "W", x3, y3) + "QP\n";
      EXPECT_EQ(std::string(text) + "\n\f\n", Convert(s).text) << w.what << " " << gap;
    }
  }
}

TEST(Assembly, SeparatorRules) {
  // A font with no height: descent = ascent = 0 gives flat boxes.
  std::string flat = Metrics(2, 0, 0, 1, 0, 0) + FontLine(2, 1000, 0, 0, 0, 1, 2);
  struct Case {
    const char* what;
    std::string body, text;
  } cases[] = {
      {"word left of the previous one on its line",
       Str(1, 20000, 20000, "ab", 21000, 20000) + Str(1, 10000, 20000, "cd", 11000, 20000), "ab\ncd"},
      {"superscript within the previous height",
       Str(1, 10000, 20000, "ab", 11000, 20000) + Str(1, 11200, 19600, "2", 11700, 19600), "ab 2"},
      {"after a flat word anything continues the line",
       flat + Str(2, 10000, 20000, "ab", 11000, 20000) + Str(1, 10000, 50000, "cd", 11000, 50000),
       "ab cd"},
      {"a flat word itself starts a new line",
       flat + Str(1, 10000, 20000, "ab", 11000, 20000) + Str(2, 12000, 20000, "cd", 13000, 20000),
       "ab\ncd"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.text + "\n\f\n", Convert(kSetup + c.body + "QP\n").text) << c.what;
  }
}

// Text that does not read left to right: the separator is decided along
// and across its own baseline. The fonts are kSetup's, 10 units high, 2
// below the baseline and 9 above it, turned; words stand 4 units apart.
TEST(Assembly, SeparatorInTheTextsOwnDirection) {
  std::string fonts = FontLine(2, 0, -1000, -1000, 0) +     // running up
                      FontLine(3, 0, 1000, 1000, 0) +       // running down
                      FontLine(4, -1000, 0, 0, 1000) +      // upside down
                      FontLine(5, 866, -500, -500, -866) +  // climbing at 30 degrees
                      FontLine(6, 995, -100, 100, -995) +   // climbing at 6 degrees
                      FontLine(7, 978, -208, 208, -978) +   // climbing at 12 degrees
                      FontLine(8, 1000, -15, 0, -1000) +    // climbing at 1 degree
                      FontLine(9, -1000, 0, 0, -1000);      // glyphs mirrored left to right
  struct Case {
    const char* what;
    std::string body, text;
  } cases[] = {
      {"up: along the baseline",
       Str(2, 10000, 30000, "ab", 10000, 29000) + Str(2, 10000, 28600, "cd", 10000, 27600),
       "ab cd"},
      {"up: the next line lies to the right",
       Str(2, 10000, 30000, "ab", 10000, 29000) + Str(2, 11400, 30000, "cd", 11400, 29000),
       "ab\ncd"},
      {"up: a word below the previous one on its baseline",
       Str(2, 10000, 29000, "ab", 10000, 28000) + Str(2, 10000, 30000, "cd", 10000, 29200),
       "ab\ncd"},
      {"up: two lines of two words",
       Str(2, 10000, 30000, "ab", 10000, 29000) + Str(2, 10000, 28600, "cd", 10000, 27600) +
           Str(2, 11400, 30000, "ef", 11400, 29000) + Str(2, 11400, 28600, "gh", 11400, 27600),
       "ab cd\nef gh"},
      {"down: along the baseline",
       Str(3, 10000, 10000, "ab", 10000, 11000) + Str(3, 10000, 11400, "cd", 10000, 12400),
       "ab cd"},
      {"down: the next line lies to the left",
       Str(3, 10000, 10000, "ab", 10000, 11000) + Str(3, 8600, 10000, "cd", 8600, 11000), "ab\ncd"},
      {"upside down: along the baseline",
       Str(4, 30000, 10000, "ab", 29000, 10000) + Str(4, 28600, 10000, "cd", 27600, 10000),
       "ab cd"},
      {"upside down: the next line lies above",
       Str(4, 30000, 10000, "ab", 29000, 10000) + Str(4, 30000, 8600, "cd", 29000, 8600), "ab\ncd"},
      {"slanted: along the baseline, though it climbs past the previous box",
       Str(5, 10000, 30000, "abcdef", 12600, 28500) + Str(5, 12946, 28300, "ghijkl", 15546, 26800),
       "abcdef ghijkl"},
      {"slanted: the next line",
       Str(5, 10000, 30000, "abcdef", 12600, 28500) + Str(5, 10700, 31212, "ghijkl", 13300, 29712),
       "abcdef\nghijkl"},
      {"a turned label between level words is a line of its own",
       Str(1, 10000, 20000, "ab", 11000, 20000) + Str(2, 12000, 20000, "cd", 12000, 19000) +
           Str(1, 13000, 20000, "ef", 14000, 20000),
       "ab\ncd\nef"},
      {"a turned word within a level word's height",
       Str(1, 10000, 20000, "ab", 11000, 20000) + Str(2, 11400, 20100, "c", 11400, 19600), "ab\nc"},
      {"a level word after a gently turned one stays on its line",
       Str(6, 10000, 20000, "ab", 10995, 19900) + Str(1, 11400, 19900, "cd", 12400, 19900),
       "ab cd"},
      {"a level word after one turned twelve degrees",
       Str(7, 10000, 20000, "ab", 10978, 19792) + Str(1, 11400, 19800, "cd", 12400, 19800),
       "ab\ncd"},
      {"nearly level text keeps the page's box, which climbs with a long word",
       Str(8, 10000, 20000, "abcdefghij", 60000, 19250) + Str(8, 50000, 20600, "kl", 51000, 20585),
       "abcdefghij kl"},
      {"a word painted backward, and the next word along it",
       Str(1, 20000, 20000, "ab", 19000, 20000) + Str(1, 18600, 20000, "cd", 17600, 20000),
       "ab cd"},
      {"a word painted backward, and the next line down",
       Str(1, 20000, 20000, "ab", 19000, 20000) + Str(1, 20000, 21200, "cd", 19000, 21200),
       "ab\ncd"},
      {"a mirrored glyph set left to right is level text",
       Str(9, 10000, 20000, "+", 10939, 20000) + Str(1, 11500, 20000, "ab", 12500, 20000), "+ ab"},
      {"a short set-back is not backward",
       Str(1, 10000, 20000, "a", 9900, 20000) + Str(1, 10300, 20000, "b", 10800, 20000), "a b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.text + "\n\f\n", Convert(kSetup + fonts + c.body + "QP\n").text) << c.what;
  }
}

TEST(Assembly, MiddleIsTruncatedTowardZero) {
  // Font 3 reaches 1 unit above and below the baseline, font 4 1.5 units.
  std::string fonts = Metrics(3, 0, -10000, 1000, 10000) + FontLine(3, 1000, 0, 0, -1000, 1, 3) +
                      Metrics(4, 0, -15000, 1000, 15000) + FontLine(4, 1000, 0, 0, -1000, 1, 4);
  std::string first = Str(3, 0, 0, "ab", 1000, 0);  // box y -1 .. 1
  // y -3 .. 0: mid -3 / 2 is -1, inside -1 .. 1 (rounding down would give -2).
  EXPECT_EQ("ab cd\n\f\n",
            Convert(kSetup + fonts + first + Str(4, 2000, -150, "cd", 3000, -150) + "QP\n").text);
  // y -4 .. -1: mid -2, outside.
  EXPECT_EQ("ab\ncd\n\f\n",
            Convert(kSetup + fonts + first + Str(4, 2000, -250, "cd", 3000, -250) + "QP\n").text);
}

TEST(Assembly, WordBoxUsesTheFirstStringsFont) {
  // A tall second font joined into a word does not widen its box.
  std::string tall = Metrics(2, 0, -200000, 1000, 200000) + FontLine(2, 1000, 0, 0, -1000, 1, 2);
  std::string s = kSetup + tall + Str(1, 10000, 20000, "ab", 11000, 20000) +
                  Str(2, 11000, 20000, "cd", 12000, 20000) +
                  Str(1, 13000, 21500, "ef", 14000, 21500) + "QP\n";
  // abcd spans y 191..202 (not 180..220); ef at baseline 215 has mid 211.
  EXPECT_EQ("abcd\nef\n\f\n", Convert(s).text);
}

TEST(Assembly, TextAfterTheLastPageIsKept) {
  std::string s = kSetup + Str(1, 10000, 20000, "ab", 11000, 20000) + "QP\n" +
                  Str(1, 10000, 20000, "cd", 11000, 20000) + Str(1, 12000, 20000, "ef", 13000, 20000);
  EXPECT_EQ("ab\n\f\ncd ef\n", Convert(s).text);
}

TEST(Assembly, LongWordsAreWrittenWhole) {
  std::string s = kSetup;
  std::string expected;
  for (int i = 0; i < 300; ++i) {
    s += Str(1, 1000 + i * 1000, 20000, "wxyz", 2000 + i * 1000, 20000);
    expected += "wxyz";
  }
  s += Str(1, 0, 20000, std::string(5000, 'q'), 100000, 20000);
  EXPECT_EQ(expected + "\n" + std::string(5000, 'q') + "\n\f\n", Convert(s + "QP\n").text);
}

// Text far off the page, or in a font scaled past 32-bit hundredths, is
// read like any other, and text at sane positions keeps its lines.
TEST(Assembly, FarPositionsAndHugeFontsConvert) {
  const int64_t far = 3000000000, edge = int64_t{1} << 50;
  std::string huge = Metrics(2, 0, -20000, 100000, 90000) + FontLine(2, edge, 0, 0, -edge, 1, 2);
  std::string s = kSetup + huge + Str(1, 10000, 20000, "near", 12000, 20000) +
                  Str(1, far, 20000, "far", far + 1500, 20000) +
                  Str(1, -edge, -edge, "edge", -edge + 100, -edge) +
                  Str(2, 10000, 40000, "huge", edge, 40000) +
                  Str(1, 10000, 60000, "after", 12500, 60000) + "QP\n";
  Outcome o = Convert(s);
  EXPECT_EQ(StreamEnd::complete, o.end) << o.message;
  // The huge font's box reaches over the whole page: what follows is on its line.
  EXPECT_EQ("near far\nedge\nhuge after\n\f\n", o.text);
}

// Right-to-left words placed leftward after a string longer than a line
// that the sink holds: their text follows it, and nothing else.
TEST(Assembly, LeftwardWordsAfterALineTooLongToHold) {
  const std::string q(1100000, 'q');
  std::string s = kSetup + "QU 1 2 \n65 1 1488 \n66 1 1489 \n" +
                  Str(1, 100000, 20000, q, 100000 + 500 * static_cast<int64_t>(q.size()), 20000);
  int64_t x = 99000;
  std::string utf8, latin1;
  for (int i = 0; i < 10; ++i, x -= 1300) {
    s += Str(1, x - 500, 20000, "A", x, 20000) + Str(1, x - 1000, 20000, "B", x - 500, 20000);
    utf8 += " \u05d1\u05d0";
    latin1 += " ##";
  }
  EXPECT_EQ(q + utf8 + "\n\f\n", Convert(s + "QP\n", Charset::utf8).text);
  EXPECT_EQ(q + latin1 + "\n\f\n", Convert(s + "QP\n").text);
}

// Shows at one spot join every piece into one word; the word is
// written whenever it would pass 64 KiB, so memory stays bounded and no
// byte is lost.
TEST(Assembly, PendingWordIsBounded) {
  const int pieces = 100000;  // 600,000 bytes at one spot
  std::string s = kSetup;
  // Each piece another order of the letters: the same string again at
  // its spot would be there once.
  std::string letters6 = "abcdef";
  for (int i = 0; i < pieces; ++i) {
    s += Str(1, 10000, 20000, letters6, 13000, 20000);
    std::next_permutation(letters6.begin(), letters6.end());
  }
  Outcome o = Convert(s + "QP\n");
  ASSERT_EQ(StreamEnd::complete, o.end);
  size_t letters = 0, longest = 0, run = 0;
  for (char c : o.text) {
    if (c >= 'a' && c <= 'f') {
      ++letters;
      longest = std::max(longest, ++run);
    } else {
      run = 0;
    }
  }
  EXPECT_EQ(6u * pieces, letters);
  EXPECT_LE(longest, 64u * 1024);
  EXPECT_GE(longest, 60u * 1024);  // pieces still join up to the bound
  EXPECT_EQ(0u, o.text.find("abcdefabcdfe"));
}

// Accents as TeX sets them: over the letter that follows from further back
// (raised over a capital), or after the letter they are set over.
TEST(Assembly, AccentsJoinTheirLetters) {
  struct Case {
    std::string strings, text;
  } cases[] = {
      // acute set forward on the baseline, then e from further back
      {Str(1, 10000, 20000, "Ren", 11500, 20000) + Str(1, 11450, 20000, "\xB4", 11950, 20000) +
           Str(1, 11500, 20000, "ee", 12500, 20000),
       "Ren\xE9" "e"},
      // raised over the capital that follows
      {Str(1, 10000, 20000, "REN", 11500, 20000) + Str(1, 11550, 19700, "\xB4", 12050, 19700) +
           Str(1, 11500, 20000, "EE", 12500, 20000),
       "REN\xC9" "E"},
      // raised over the first capital of the next word
      {Str(1, 10000, 20000, "REN", 11500, 20000) + Str(1, 11880, 19700, "\xA8", 12380, 19700) +
           Str(1, 11830, 20000, "Uber", 13830, 20000),
       "REN \xDC" "ber"},
      // after the letter it is set over
      {Str(1, 10000, 20000, "Ju", 11000, 20000) + Str(1, 10500, 20000, "\xA8", 11000, 20000) +
           Str(1, 11000, 20000, "rgen", 13000, 20000),
       "J\xFC" "rgen"},
      // side by side, it is a character of its own
      {Str(1, 10000, 20000, "u", 10500, 20000) + Str(1, 10500, 20000, "\xA8", 11000, 20000),
       "u\xA8"},
      // a circumflex set below the baseline, as a caret, and letters back on
      // it from its end: nothing is set back under it
      {Str(1, 10000, 20000, "s", 10500, 20000) + Str(1, 10500, 20400, "\x93", 11000, 20400) +
           Str(1, 11000, 20000, "tring", 13500, 20000),
       "s^tring"},
      // raised far above the word: no accent of it
      {Str(1, 10000, 20000, "REN", 11500, 20000) + Str(1, 11550, 18000, "\xB4", 12050, 18000) +
           Str(1, 11500, 20000, "EE", 12500, 20000),
       "REN\n\xB4\nEE"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.text + "\n\f\n", Convert(kSetup + c.strings + "QP\n").text) << c.strings;
}

TEST(Assembly, StringBytesAreCountedNotParsed) {
  // The newline's code is a control character, which the text never holds.
  std::string s = kSetup + Str(1, 10000, 20000, "a\nQP-b", 13000, 20000) + "QP\n";
  EXPECT_EQ("a#QP-b\n\f\n", Convert(s).text);
}

}  // namespace
