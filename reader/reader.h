#pragma once
// What the reader's stages share: reading the stream, and the word
// assembly that the reading loop drives.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "reader/ocr_ps.h"

// End of file inside a directive.
struct Truncated {};

// The next byte of the stream, or EOF.
int Next();
// The next byte, which the directive being read cannot do without.
int NextInDirective();
// One decimal integer after optional white space.
int32_t ReadInt();
// Two integers, each in hundredths; positions and sizes may pass 32 bits.
Pair ParsePair();

// A baseline that climbs or falls less than this per unit of advance (about
// a degree) is level: text on it keeps the page's own frame and measures,
// and with them the bytes that it has always given.
constexpr double kLevelSlope = 0.02;
// Whether a direction in device space is level and points right.
inline bool Level(Pair v) { return v.x > 0 && std::abs(v.y) <= kLevelSlope * v.x; }

// Word and line assembly (words.cc).
void InitWords(std::FILE* out);
void ParseString();  // after "QS"
void EndPage();      // after "QP"
void EndText();      // at the end of the stream
