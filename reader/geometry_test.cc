// Frames and boxes of words.
#include "reader/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

Frame Turned(double degrees) {
  double r = degrees * M_PI / 180;
  Pair along = {std::cos(r), std::sin(r)};
  return {along, {-along.y, along.x}};
}

// A turn of less than about six degrees reads the same way; opposite
// directions never do, however small the sine between them.
TEST(Geometry, SameWay) {
  struct Case {
    double a, b;
    bool same;
  } cases[] = {
      {0, 0, true},   {0, 5.7, true},    {0, 5.8, false}, {0, 9, false},  {30, 35, true},
      {0, 180, false}, {0, 178, false},  {90, 270, false}, {0, -5, true}, {0, 12, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.same, SameWay(Turned(c.a), Turned(c.b))) << c.a << " and " << c.b;
}

// A word that runs back against its font's advance by more than a quarter
// em reads backward; less is an accent or a kern.
TEST(Geometry, WordFrameTurnsRoundForBackwardRuns) {
  Face f{};
  f.xUnit = {10, 0};  // an em of 10, level
  struct Case {
    double run;
    bool backward;
  } cases[] = {{5, false}, {-1, false}, {-2.4, false}, {-2.6, true}, {-4, true}, {-20, true}};
  for (const auto& c : cases) {
    Frame fr = WordFrame(f, {100, 200}, {100 + c.run, 200});
    EXPECT_EQ(c.backward ? -1.0 : 1.0, fr.along.x) << c.run;
  }
  // Without an advance the run itself is the direction.
  Face none{};
  EXPECT_EQ(-1.0, WordFrame(none, {0, 0}, {0, -3}).along.y);
  EXPECT_TRUE(WordFrame(none, {0, 0}, {0, 0}) == kPageFrame);
}

// An upside-down word on the level line of the word before it starts a
// line of its own, though its box, taken in its own frame, lies on it.
TEST(Geometry, OppositeWordsAreNotOnOneLine) {
  Face level{}, upsideDown{};
  level.xUnit = {10, 0};
  level.descent = {0, 2};
  level.ascent = {0, -9};
  upsideDown.xUnit = {-10, 0};
  upsideDown.descent = {0, -2};
  upsideDown.ascent = {0, 9};
  Placed ab = Place(level, {100, 200}, {110, 200});
  EXPECT_TRUE(SameLine(Place(level, {114, 200}, {124, 200}), ab));
  EXPECT_FALSE(SameLine(Place(upsideDown, {95, 193}, {85, 193}), ab));
}

// In the page's frame a box is its corners' coordinates rounded down:
// zeros of either sign are 0, and a box far off the page is held at the
// bound.
TEST(Geometry, BoxInThePageFrame) {
  struct Case {
    Pair corners[4];
    WordBox box;
  } cases[] = {
      {{{1.5, -2.25}, {10.75, -2.25}, {1.5, 8}, {10.75, 8}}, {1, 8, 10, -3}},
      {{{10.75, 8}, {1.5, 8}, {10.75, -2.25}, {1.5, -2.25}}, {1, 8, 10, -3}},
      {{{-0.0, -0.0}, {0.0, -0.0}, {-0.0, 0.0}, {0.0, 0.0}}, {0, 0, 0, 0}},
      {{{-0.5, 0.25}, {-0.25, 0.5}, {-0.75, 0.75}, {-0.5, 1}}, {-1, 1, -1, 0}},
      {{{-1e300, 2}, {1e300, 2}, {0, -1e300}, {0, 1e300}},
       {-(int64_t{1} << 62), int64_t{1} << 62, int64_t{1} << 62, -(int64_t{1} << 62)}},
  };
  for (const Case& c : cases) {
    WordBox b = BoxIn(kPageFrame, c.corners);
    EXPECT_EQ(b.minX, c.box.minX);
    EXPECT_EQ(b.maxX, c.box.maxX);
    EXPECT_EQ(b.minY, c.box.minY);
    EXPECT_EQ(b.maxY, c.box.maxY);
  }
}

}  // namespace
