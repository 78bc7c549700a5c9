// The string cutter, fed from streams in memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "reader/cutter.h"
#include "reader/test_streams.h"

namespace {

using namespace test_streams;

// A 10-unit font whose letters advance 5 units and whose space 30
// (advances in hundredths of character units).
const std::string kWideSpace =
    Metrics(1, 0, -20000, 100000, 90000, 50000, 300000) + Latin1(1) + FontLine(1, 1000, 0, 0, -1000);

// "QW 1 dx 0 x y l <bytes> x' y'": a whole string spacing each space by dx,
// its spacing and start in ten-thousandths, its end in hundredths.
std::string Spaced(int64_t dx, int64_t x, int64_t y, const std::string& bytes, int64_t x2,
                   int64_t y2) {
  return WithBytes("QW 1 " + Numbers({dx, 0, x, y}), bytes, Numbers({x2, y2}));
}

// Each piece is placed by the advances from the string's start: a piece
// that is also painted on its own at its place is one string painted
// twice, and a string that starts where a piece ends continues it.
TEST(StringCutter, PiecesArePlacedByTheAdvances) {
  struct Case {
    const char* what;
    std::string strings;
    const char* text;
  } cases[] = {
      {"a piece painted on its own first",
       Str(1, 14000, 20000, "cd", 15000, 20000) + Str(1, 10000, 20000, "ab cd", 15000, 20000),
       "cd\nab\n\f\n"},
      {"spaces at either end and between",
       Str(1, 10000, 20000, "  ab   cd ", 30000, 20000) + Str(1, 26000, 20000, "cd", 27000, 20000),
       "ab cd\n\f\n"},
      {"a string ending in spaces ends where its last letter does",
       Str(1, 10000, 20000, "ab cd  ", 21000, 20000) + Str(1, 15000, 20000, "ef", 16000, 20000),
       "ab cdef\n\f\n"},
      {"the string's own end ends its last piece",
       Str(1, 10000, 20000, "ab cd", 15300, 20000) + Str(1, 15300, 20000, "ef", 16300, 20000),
       "ab cdef\n\f\n"},
      {"spaces alone", Str(1, 10000, 20000, "   ", 19000, 20000), "\f\n"},
      {"spaces spaced by widthshow",
       Str(1, 19000, 20000, "cd", 20000, 20000) +
           Spaced(100000, 1000000, 2000000, "ab  cd", 20000, 20000),
       "cd\nab\n\f\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.text, Convert(kWideSpace + c.strings + "QP\n").text) << c.what;
}

// A string whose painting failed ("!" after its end) ends where painting
// stopped: the piece being painted there is whole, and none after it is.
TEST(StringCutter, FailedStringEndsWherePaintingStopped) {
  const auto failed = [](int64_t x) {
    std::string s = Str(1, 10000, 20000, "ab cd ef", x, 20000);
    return s.insert(s.size() - 1, "! ");
  };
  struct Case {
    int64_t stop;  // the origin where painting stopped
    const char* text;
  } cases[] = {
      {10000, "ab\n\f\n"},  // at the first letter
      {14500, "ab cd\n\f\n"},  // at d's origin
      {11000, "ab\n\f\n"},  // at the space after b
      {21000, "ab cd ef\n\f\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.text, Convert(kWideSpace + failed(c.stop) + "QP\n").text) << c.stop;
}

// "QD 1 x y l <bytes> " and each displacement, in ten-thousandths, then
// the end (and the failure mark), in hundredths.
std::string Placed(int64_t x, const std::string& bytes, const std::vector<int64_t>& dxs,
                   const std::string& end) {
  std::string moves;
  for (int64_t dx : dxs) moves += Numbers({dx, 0});
  return WithBytes("QD 1 " + Numbers({x, 2000000}), bytes, moves + end + " ");
}

// Each placed character but the space goes from its origin to its origin
// plus its advance; where painting failed, it stops at the character there.
TEST(StringCutter, PlacedCharactersArePiecesOfTheirOwn) {
  struct Case {
    const char* what;
    std::string stream;
    const char* text;
  } cases[] = {
      {"gaps within the join limit",
       Placed(1000000, "ab c", {51000, 310000, 51000, 51000}, "12630 20000"), "ab c\n\f\n"},
      {"a displacement past the word space",
       Placed(1000000, "abc", {51000, 80000, 51000}, "11810 20000"), "ab c\n\f\n"},
      {"a character painted again at its origin",
       Placed(1000000, "aab", {0, 50000, 50000}, "11000 20000"), "ab\n\f\n"},
      {"failed at b", Placed(1000000, "abc", {50000, 50000, 50000}, "10500 20000 !"),
       "ab\n\f\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.text, Convert(kWideSpace + c.stream + "QP\n").text) << c.what;
}

// "QA 1 ax 0 cx 0 c x y l <bytes> x' y'": a whole string under spacing
// between letters, the spacing and start in ten-thousandths.
std::string Lettered(int64_t ax, int64_t cx, int c, int64_t x, const std::string& bytes) {
  return WithBytes("QA 1 " + Numbers({ax, 0, cx, 0, c, x, 2000000}), bytes,
                   Numbers({99900, 20000}));
}

// Spacing between letters shows as gaps between characters placed on
// their own; a string that holds a space is cut there instead, each piece
// ending where its last letter does, without the spacing after it.
TEST(StringCutter, SpacingBetweenLettersShowsAsGaps) {
  struct Case {
    const char* what;
    std::string stream;
    const char* text;
  } cases[] = {
      {"tight letter spacing", Lettered(10000, 0, 256, 1000000, "abc"), "abc\n\f\n"},
      {"wide letter spacing", Lettered(100000, 0, 256, 1000000, "abc"), "a b c\n\f\n"},
      {"one character spaced", Lettered(0, 100000, 'b', 1000000, "abc"), "ab c\n\f\n"},
      // "cd" ends at 190, not at 200 after its spacing: "ef" 1.9 on joins it.
      {"spaced letters with a space",
       Lettered(100000, 0, 256, 1000000, "ab cd") + Str(1, 19190, 20000, "ef", 20190, 20000),
       "ab cdef\n\f\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.text, Convert(kWideSpace + c.stream + "QP\n").text) << c.what;
}

// A font without a space character is never cut; its code 32 is a glyph.
TEST(StringCutter, FontWithoutSpaceIsNotCut) {
  const std::string s = Metrics(1, 0, -20000, 100000, 90000) + Latin1(1) +
                        FontLine(1, 1000, 0, 0, -1000, 1, 1, 256) +
                        Str(1, 10000, 20000, "ab cd", 12500, 20000) + "QP\n";
  EXPECT_EQ("ab cd\n\f\n", Convert(s).text);
}

// A piece longer than the cutter holds goes on in parts, a line of its
// own, and the string's next piece after it.
TEST(StringCutter, LongPiecesGoOnInParts) {
  const std::string word(2 * StringCutter::kLongestPiece + 3, 'x');
  const int64_t end = 500 * static_cast<int64_t>(word.size() + 3);
  const std::string s = kWideSpace + Str(1, 0, 20000, word + " yz", end, 20000) + "QP\n";
  const std::string text = Convert(s).text;
  EXPECT_EQ(word + "\nyz\n\f\n", text) << text.substr(word.size());
}

}  // namespace
