#pragma once
#include <cstdio>

// A prelude's text as lines, each with its own newline, ended by nullptr.
using Bundle = const char* const*;

extern const Bundle ocr;     // character reporting
extern const Bundle rot270;  // turn every page by 270 degrees
extern const Bundle rot90;   // turn every page by 90 degrees

// Writes the bundle's lines to out exactly as stored; false on a write error.
bool putbundle(Bundle bundle, std::FILE* out);
