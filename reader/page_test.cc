// The page stage, writing into memory.
#include "reader/page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader/test_streams.h"

namespace {

using test_streams::MemoryFile;

// A level word at x, its baseline at y on a y-down page, 10 units high and
// 6 units a character wide.
Placed At(int64_t x, int64_t y, size_t chars = 3) {
  Placed p{};
  p.frame = kPageFrame;
  p.box = {x, y + 2, x + 6 * static_cast<int64_t>(chars), y - 8};
  return p;
}

// A word running up the page.
Placed Turned(int64_t x, int64_t y) {
  Placed p{};
  p.frame = {{0, -1}, {1, 0}};
  p.box = {-y, x + 2, -y + 20, x - 8};
  return p;
}

constexpr Separator N = Separator::none, S = Separator::space, L = Separator::newline;

struct Painted {
  Separator separator;
  std::string text;
  Placed box;
};

std::string Page(const std::vector<Painted>& words, bool layout = false) {
  MemoryFile m;
  TextSink sink(m.get());
  PageStage page(sink, {.layout = layout});
  for (const Painted& w : words)
    page.Add(Word{.text = w.text, .box = w.box, .separator = w.separator});
  page.EndPage();
  return m.Written();
}

TEST(PageStage, WordsSeparatorsAndPageEnds) {
  MemoryFile m;
  TextSink sink(m.get());
  PageStage page(sink);
  page.EndPage();  // an empty page is a form feed alone
  page.Add(Word{.text = "ab"});
  page.Add(Word{.text = "cd", .separator = S});
  page.Add(Word{.text = "ef", .separator = L});
  page.Add(Word{.text = "gh"});
  page.EndPage();
  page.Add(Word{.text = "ij"});
  page.EndText();  // the text after the last page ends its line, no page
  EXPECT_EQ("\f\nab cd\nefgh\n\f\nij\n", m.Written());
}

// A page read as painted goes to the ISO Latin-1 sink in one piece, and to
// the UTF-8 sink word by word: for ASCII both write the same, whatever the
// page's first word is given as its separator, and with pieces written on.
TEST(PageStage, PageInOnePieceReadsAsWordByWord) {
  for (Separator first : {N, S, L}) {
    std::string written[2];
    for (Charset charset : {Charset::latin1, Charset::utf8}) {
      MemoryFile m;
      {
        TextSink sink(m.get(), charset);
        PageStage page(sink);
        for (int p = 0; p < 2; ++p) {
          page.Add(Word{.text = "ab", .box = At(10, 100), .separator = first});
          page.Add(Word{.text = "cd", .box = At(30, 100)});
          page.Add(Word{.text = "ef", .box = At(50, 100), .separator = S});
          page.Add(Word{.text = "gh", .box = At(10, 120), .separator = L});
          page.EndPage();
        }
      }
      written[charset == Charset::utf8] = m.Written();
    }
    EXPECT_EQ("abcd ef\ngh\n\f\nabcd ef\ngh\n\f\n", written[0]) << static_cast<int>(first);
    EXPECT_EQ(written[1], written[0]) << static_cast<int>(first);
  }
}

TEST(PageStage, EndOfTextAfterAPageWritesNothing) {
  MemoryFile m;
  TextSink sink(m.get());
  PageStage page(sink);
  page.Add(Word{.text = "ab"});
  page.EndPage();
  page.EndText();
  EXPECT_EQ("ab\n\f\n", m.Written());
}

// Seven words a line: running text.
std::vector<Painted> Line(int64_t x, int64_t y, char tag, bool first = false) {
  std::vector<Painted> line;
  for (int i = 0; i < 7; ++i)
    line.push_back({i == 0 ? (first ? N : L) : S, std::string(1, tag) + std::to_string(i),
                    At(x + 20 * i, y, 2)});
  return line;
}

std::vector<Painted> Join(std::vector<std::vector<Painted>> parts) {
  std::vector<Painted> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(PageStage, ReadingOrder) {
  struct Case {
    const char* name;
    std::vector<Painted> words;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"two columns keep their paint order, the second climbing back up",
       Join({Line(0, 100, 'a', true), Line(0, 112, 'b'), Line(200, 100, 'c'),
             Line(200, 112, 'd')}),
       "a0 a1 a2 a3 a4 a5 a6\nb0 b1 b2 b3 b4 b5 b6\nc0 c1 c2 c3 c4 c5 c6\n"
       "d0 d1 d2 d3 d4 d5 d6\n\f\n"},
      {"tick labels painted bottom-up read from the top",
       {{N, "0", At(0, 300, 1)}, {L, "10", At(0, 250, 2)}, {L, "20", At(0, 200, 2)},
        {L, "30", At(0, 150, 2)}, {L, "Title", At(40, 100, 5)}},
       "Title\n30\n20\n10\n0\n\f\n"},
      {"a row of labels reads left to right, a turned label last",
       {{N, "y", Turned(10, 200)}, {L, "b", At(80, 300, 1)}, {S, "c", At(120, 300, 1)},
        {L, "a", At(40, 300, 1)}, {L, "2", At(20, 250, 1)}, {L, "1", At(20, 200, 1)},
        {L, "Top", At(60, 100, 3)}},
       "Top\n1\n2\na b c\ny\n\f\n"},
      {"a title painted last is one climb: paint order stays",
       {{N, "one", At(0, 200)}, {L, "two", At(0, 250)}, {L, "three", At(0, 300, 5)},
        {L, "Title", At(0, 100, 5)}},
       "one\ntwo\nthree\nTitle\n\f\n"},
      {"a figure between lines of running text is read within them",
       Join({Line(0, 100, 'a', true),
             {{L, "0", At(0, 400, 1)}, {L, "5", At(0, 300, 1)}, {L, "10", At(0, 200, 2)},
              {L, "Plot", At(30, 150, 4)}},
             Line(0, 500, 'z')}),
       "a0 a1 a2 a3 a4 a5 a6\nPlot\n10\n5\n0\nz0 z1 z2 z3 z4 z5 z6\n\f\n"},
      {"a page of labels painted over again keeps its paint order",
       {{N, "top", At(0, 100)}, {L, "mid", At(0, 200)}, {L, "low", At(0, 300)},
        {L, "top", At(0, 100)}, {L, "mid", At(0, 200)}, {L, "low", At(0, 300)},
        {L, "top", At(0, 100)}},
       "top\nmid\nlow\ntop\nmid\nlow\ntop\n\f\n"},
      {"a long title and a key of long entries painted last read first",
       Join({{{N, "0", At(0, 300, 1)}, {L, "1", At(0, 250, 1)}, {L, "2", At(0, 200, 1)}},
             Line(40, 150, 'k'), Line(40, 100, 't')}),
       "t0 t1 t2 t3 t4 t5 t6\nk0 k1 k2 k3 k4 k5 k6\n2\n1\n0\n\f\n"},
      {"a row of many tick labels painted first reads under the rows above it",
       Join({{{N, "x0", At(0, 300, 2)}}, Line(30, 300, 'x'),
             {{L, "5", At(0, 250, 1)}, {L, "10", At(0, 200, 2)}, {L, "Top", At(40, 100)}}}),
       "Top\n10\n5\nx0 x0 x1 x2 x3 x4 x5 x6\n\f\n"},
      {"a sheet turned as a whole reads as a figure the way it reads",
       {{N, "0", Turned(300, 50)}, {L, "5", Turned(250, 50)}, {L, "10", Turned(200, 50)},
        {L, "units", At(0, 400, 5)}, {L, "Title", Turned(100, 100)}},
       "Title\n10\n5\n0\nunits\n\f\n"},
      {"a header painted after its body reads first, in one row; the footer last",
       Join({Line(0, 100, 'a', true), Line(0, 112, 'b'), Line(0, 124, 'c'), Line(0, 136, 'd'),
             {{L, "foot", At(60, 200, 4)}, {L, "Title", At(120, 60, 5)}, {L, "Page", At(0, 60, 4)},
              {S, "1", At(30, 60, 1)}}}),
       "Page 1 Title\na0 a1 a2 a3 a4 a5 a6\nb0 b1 b2 b3 b4 b5 b6\nc0 c1 c2 c3 c4 c5 c6\n"
       "d0 d1 d2 d3 d4 d5 d6\nfoot\n\f\n"},
      {"each virtual page's title bar reads before its body, the sheet's header first",
       Join({Line(0, 100, 'a', true), Line(0, 112, 'a'), Line(0, 124, 'a'), Line(0, 136, 'a'),
             {{L, "one", At(0, 80)}},
             Line(300, 100, 'b'), Line(300, 112, 'b'), Line(300, 124, 'b'), Line(300, 136, 'b'),
             {{L, "two", At(300, 80)}, {L, "Sheet", At(400, 60, 5)}}}),
       "Sheet\none\na0 a1 a2 a3 a4 a5 a6\na0 a1 a2 a3 a4 a5 a6\na0 a1 a2 a3 a4 a5 a6\n"
       "a0 a1 a2 a3 a4 a5 a6\ntwo\nb0 b1 b2 b3 b4 b5 b6\nb0 b1 b2 b3 b4 b5 b6\n"
       "b0 b1 b2 b3 b4 b5 b6\nb0 b1 b2 b3 b4 b5 b6\n\f\n"},
      {"a line painted last far above its body is no header",
       Join({Line(0, 400, 'a', true), Line(0, 412, 'b'), Line(0, 424, 'c'), Line(0, 436, 'd'),
             {{L, "far", At(0, 100)}}}),
       "a0 a1 a2 a3 a4 a5 a6\nb0 b1 b2 b3 b4 b5 b6\nc0 c1 c2 c3 c4 c5 c6\n"
       "d0 d1 d2 d3 d4 d5 d6\nfar\n\f\n"},
      {"pieces written without a separator stay one word",
       {{N, "0", At(0, 300, 1)}, {L, "lon", At(0, 250, 3)}, {N, "g", At(18, 250, 1)},
        {L, "20", At(0, 200, 2)}, {L, "top", At(0, 100, 3)}},
       "top\n20\nlong\n0\n\f\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, Page(c.words)) << c.name;
}

// Digits alone on their lines, each painted right above the one before (a
// time signature from the bottom up), read from the top, before the lines
// painted just before them that lie below them. Digits painted from the
// top keep their paint order.
TEST(PageStage, StackedDigitsReadFromTheTop) {
  struct Case {
    const char* name;
    std::vector<Painted> words;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"after the lyrics, the lower digit first",
       Join({Line(0, 100, 'c', true), Line(0, 160, 'l'),
             {{L, "4", At(0, 140, 1)}, {L, "3", At(0, 130, 1)}}}),
       "c0 c1 c2 c3 c4 c5 c6\n3\n4\nl0 l1 l2 l3 l4 l5 l6\n\f\n"},
      {"where it stands, the lower digit first",
       Join({Line(0, 100, 'c', true), {{L, "4", At(0, 140, 1)}, {L, "3", At(0, 130, 1)}},
             Line(0, 160, 'l')}),
       "c0 c1 c2 c3 c4 c5 c6\n3\n4\nl0 l1 l2 l3 l4 l5 l6\n\f\n"},
      {"the upper digit first",
       Join({Line(0, 100, 'c', true), Line(0, 160, 'l'),
             {{L, "3", At(0, 130, 1)}, {L, "4", At(0, 140, 1)}}}),
       "c0 c1 c2 c3 c4 c5 c6\nl0 l1 l2 l3 l4 l5 l6\n3\n4\n\f\n"},
      // No stack: the lines climb as a figure's labels do, read from the top.
      {"digits apart across the page",
       Join({Line(0, 100, 'c', true), Line(0, 160, 'l'),
             {{L, "4", At(0, 140, 1)}, {L, "3", At(50, 130, 1)}}}),
       "c0 c1 c2 c3 c4 c5 c6\n3\n4\nl0 l1 l2 l3 l4 l5 l6\n\f\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, Page(c.words)) << c.name;
}

// Past what a page holds, the page is written as painted: labels that
// would be turned round stream on instead.
TEST(PageStage, APageTooLargeToHoldStreamsInPaintOrder) {
  std::vector<Painted> words;
  std::string want;
  for (size_t i = 0; i < PageStage::kHeldWords + 10; ++i) {
    std::string text = std::to_string(i % 10);
    words.push_back({i == 0 ? N : L, text, At(0, 100000 - 20 * static_cast<int64_t>(i % 1000), 1)});
    want += (i == 0 ? "" : "\n") + text;
  }
  EXPECT_EQ(want + "\n\f\n", Page(words));
}

TEST(PageStage, LayoutKeepsIndentationColumnsAndBlankLines) {
  // A listing in a 6-unit typewriter font, and a table's columns.
  std::vector<Painted> words = {
      {N, "int", At(60, 100, 3)},   {S, "f()", At(84, 100, 3)},   {L, "{", At(60, 112, 1)},
      {L, "return", At(84, 124, 6)}, {S, "0;", At(126, 124, 2)}, {L, "}", At(60, 136, 1)},
      {L, "name", At(60, 172, 4)},  {S, "size", At(120, 172, 4)}, {L, "a", At(60, 184, 1)},
      {S, "12", At(120, 184, 2)},   {L, "y", Turned(10, 200)},
  };
  EXPECT_EQ("int f()\n{\n    return 0;\n}\n\nname      size\na         12\ny\n\f\n",
            Page(words, true));
  // Without the option the same words read as words and lines.
  EXPECT_EQ("int f()\n{\nreturn 0;\n}\nname size\na 12\ny\n\f\n", Page(words));
  // A sheet turned as a whole is laid out the way it reads; a level word
  // on it comes after.
  std::vector<Painted> turned = {{N, "a", Turned(10, 200)}, {S, "b", Turned(10, 100)},
                                 {L, "c", Turned(22, 200)}, {L, "level", At(0, 50, 5)}};
  EXPECT_EQ("a    b\nc\nlevel\n\f\n", Page(turned, true));
}

// On the grid a word placed leftward stands where it lies, and one joined
// to the word before it touches that word; off the grid, and without the
// grid, it goes left of the word it was placed against.
TEST(PageStage, LeftwardWords) {
  auto page = [](bool layout) {
    const Placed turned = Turned(10, 200);
    MemoryFile m;
    {
      TextSink sink(m.get(), Charset::utf8);
      PageStage page(sink, {.layout = layout});
      page.Add(Word{.text = "TeX", .box = At(60, 100, 3)});
      page.Add(Word{.text = "\u05d3\u05d4", .box = At(132, 100, 2), .separator = S});
      page.Add(Word{.text = "\u05d1\u05d2", .box = At(108, 100, 2), .separator = S,
                    .leftward = true});
      page.Add(Word{.text = "-\u05d0", .box = At(78, 100, 2), .separator = S, .leftward = true,
                    .joinedLeft = true});
      // A word written on after a leftward one goes on after the line's
      // last word, wherever the leftward one goes.
      page.Add(Word{.text = "\u05d5", .box = turned, .separator = L});
      page.Add(Word{.text = "\u05d6\u05d7", .box = turned, .separator = S, .leftward = true});
      page.Add(Word{.text = "x", .box = turned});
      page.EndPage();
    }
    return m.Written();
  };
  // In visual order TeX-\u05d0, \u05d1\u05d2 and \u05d3\u05d4, as the grid sets
  // them, and \u05d6\u05d7 \u05d5x; in logical order, right to left.
  EXPECT_EQ("\u05d4\u05d3  \u05d2\u05d1   \u05d0-TeX\nx\u05d5 \u05d7\u05d6\n\f\n",
            page(true));
  EXPECT_EQ("\u05d4\u05d3 \u05d2\u05d1 \u05d0-TeX\nx\u05d5 \u05d7\u05d6\n\f\n",
            page(false));
}

}  // namespace
