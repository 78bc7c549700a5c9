#pragma once
// The geometry of words: the frame of a word's own reading direction, and
// its box in a frame, from which its separator is decided.
#include <cmath>
#include <cstdint>

#include "reader/face.h"
#include "reader/pair.h"

// Unit vectors in device space along a word's baseline, the way its text
// reads, and across it.
struct Frame {
  Pair along, across;
};

// The device's own frame: left to right, lines down a y-down page. Level
// text (see Level) keeps it exactly, so that its boxes, and with them its
// bytes, are what the page-box rule has always given; a turned frame is
// used only for text that runs some other way.
constexpr Frame kPageFrame = {{1, 0}, {0, 1}};

// All four compared at once, without a branch between them: most words
// are asked whether they lie in the page's frame.
inline bool operator==(const Frame& a, const Frame& b) {
  return (a.along.x == b.along.x) & (a.along.y == b.along.y) & (a.across.x == b.across.x) &
         (a.across.y == b.across.y);
}

// A word's box in a frame: x along the baseline, y across it, rounded down.
struct WordBox {
  int64_t minX, maxY, maxX, minY;
};

// What the next word's separator is decided against: a word's corners,
// its frame and its box in that frame.
struct Placed {
  Pair corners[4];
  Frame frame;
  WordBox box;
};

// The frame of a word from start to end in face f: its font's advance,
// turned round when the word runs back against it, or the run itself for a
// font that has no advance.
Frame WordFrame(const Face& f, Pair start, Pair end);

// Two words read the same way when their baselines are turned from each
// other by less than this sine (about six degrees): text set along a gentle
// curve stays on its line, while a label turned from its title does not.
constexpr double kSameWaySine = 0.1;

// Whether words in frames a and b read the same way.
inline bool SameWay(const Frame& a, const Frame& b) {
  double turn = a.along.x * b.along.y - a.along.y * b.along.x;
  return Dot(a.along, b.along) > 0 && std::abs(turn) < kSameWaySine;
}

// The box of corners in frame fr, rounded down.
WordBox BoxIn(const Frame& fr, const Pair (&corners)[4]);

// A word from start to end in face f, placed.
Placed Place(const Face& f, Pair start, Pair end);
// The same, its frame, WordFrame(f, start, end), worked out already.
Placed Place(const Face& f, Pair start, Pair end, const Frame& frame);

// Whether a word placed so, after the last word on its page, continues
// that word's line: it reads the same way, and its box starts no further
// back and has its middle within the last word's extent across.
bool SameLine(const Placed& word, const Placed& last);
