// Frames and boxes of words. A word that continues the previous one along
// its baseline gets a space; one on another baseline gets a newline; a
// word that reads another way than the one before it starts its own line.
// Text running up, down or upside down thus reads as its lines, in the
// order painted, whatever the page's orientation, and a turned label
// between level lines is a line of its own.
#include "reader/geometry.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// A word whose end lies more than this many ems behind its start, against
// its font's advance, reads backward: its frame is turned round. Smaller
// set-backs are accents and kerns.
constexpr double kBackwardEms = 0.25;

// Boxes of text far off the page stay apart from those on it; the bound
// keeps the middle of a box from overflowing.
int64_t FloorToInt(double v) {
  constexpr double bound = 0x1p62;
  return static_cast<int64_t>(std::clamp(std::floor(v), -bound, bound));
}

}  // namespace

// Across is a quarter turn from along; which side the following line lies
// on does not matter, since the rule asks only whether a word's middle
// falls within the previous word's extent.
Frame WordFrame(const Face& f, Pair start, Pair end) {
  Pair run = {end.x - start.x, end.y - start.y};
  Pair dir = f.xUnit;
  double em2 = Dot(dir, dir);  // the em squared
  if (em2 == 0 || !std::isfinite(em2)) {
    dir = run;
    em2 = Dot(dir, dir);
    if (em2 == 0 || !std::isfinite(em2)) return kPageFrame;
  } else if (Dot(run, dir) < -kBackwardEms * em2) {
    dir = {-dir.x, -dir.y};
  }
  if (Level(dir)) return kPageFrame;
  double em = std::sqrt(em2);
  Pair along = {dir.x / em, dir.y / em};
  return {along, {-along.y, along.x}};
}

WordBox BoxIn(const Frame& fr, const Pair (&corners)[4]) {
  double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
  // In the page's frame a finite corner lies along and across at its own
  // coordinates, as its products with the frame's units give them (but
  // for the sign of a zero, which rounding down drops).
  const auto finite = [](const Pair& c) { return std::isfinite(c.x) && std::isfinite(c.y); };
  if (fr == kPageFrame && finite(corners[0]) && finite(corners[1]) && finite(corners[2]) &&
      finite(corners[3])) {
    minX = std::min(std::min(corners[0].x, corners[1].x), std::min(corners[2].x, corners[3].x));
    maxX = std::max(std::max(corners[0].x, corners[1].x), std::max(corners[2].x, corners[3].x));
    minY = std::min(std::min(corners[0].y, corners[1].y), std::min(corners[2].y, corners[3].y));
    maxY = std::max(std::max(corners[0].y, corners[1].y), std::max(corners[2].y, corners[3].y));
    return {FloorToInt(minX), FloorToInt(maxY), FloorToInt(maxX), FloorToInt(minY)};
  }
  for (const Pair& c : corners) {
    double along = Dot(c, fr.along), across = Dot(c, fr.across);
    minX = std::min(minX, along);
    maxX = std::max(maxX, along);
    minY = std::min(minY, across);
    maxY = std::max(maxY, across);
  }
  return {FloorToInt(minX), FloorToInt(maxY), FloorToInt(maxX), FloorToInt(minY)};
}

Placed Place(const Face& f, Pair start, Pair end) {
  return Place(f, start, end, WordFrame(f, start, end));
}

Placed Place(const Face& f, Pair start, Pair end, const Frame& frame) {
  Placed word = {{
                     {start.x + f.descent.x, start.y + f.descent.y},
                     {end.x + f.descent.x, end.y + f.descent.y},
                     {start.x + f.ascent.x, start.y + f.ascent.y},
                     {end.x + f.ascent.x, end.y + f.ascent.y},
                 },
                 frame,
                 {}};
  word.box = BoxIn(word.frame, word.corners);
  return word;
}

bool SameLine(const Placed& word, const Placed& last) {
  if (!SameWay(word.frame, last.frame)) return false;
  const WordBox& b = word.box;
  WordBox lastBox = word.frame == last.frame ? last.box : BoxIn(word.frame, last.corners);
  int64_t mid = (b.minY + b.maxY) / 2;
  // A flat previous word gives no line to compare with: stay on it.
  bool lastIsFlat = lastBox.minX < lastBox.maxX && lastBox.maxY <= lastBox.minY;
  bool sameLine = b.minX < b.maxX && b.minY < b.maxY && b.minX >= lastBox.minX &&
                  lastBox.minY <= mid && mid <= lastBox.maxY;
  return lastIsFlat || sameLine;
}
