#pragma once
// What the reader's stages share: reading the stream, and the word
// assembly that the reading loop drives.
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

// Word and line assembly (words.cc).
void InitWords(std::FILE* out);
void ParseString();  // after "QS"
void EndPage();      // after "QP"
void EndText();      // at the end of the stream
