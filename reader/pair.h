#pragma once
// Points and vectors on the page, in its device space: 1/72 inch, y growing
// down the page.
#include <cmath>

struct Pair {
  double x, y;
};

inline double Dot(Pair a, Pair b) { return a.x * b.x + a.y * b.y; }

// A baseline that climbs or falls less than this per unit of advance (about
// a degree) is level: text on it keeps the page's own frame and measures,
// and with them the bytes that it has always given.
constexpr double kLevelSlope = 0.02;
// Whether a direction in device space is level and points right.
inline bool Level(Pair v) { return v.x > 0 && std::abs(v.y) <= kLevelSlope * v.x; }

// A place as the stream writes one: in hundredths, halves rounded up.
inline double Hundredths(double v) { return std::floor(v * 100 + 0.5) / 100; }
inline Pair Rounded(Pair p) { return {Hundredths(p.x), Hundredths(p.y)}; }
