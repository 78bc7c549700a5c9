#pragma once
#include <cstdio>

// A prelude's text as lines, each with its own newline, ended by nullptr.
using Bundle = const char* const*;

extern const Bundle ocr;     // character reporting
extern const Bundle rot270;  // turn every page by 270 degrees
extern const Bundle rot90;   // turn every page by 90 degrees
// The interpreter's options, one a line (driver/quillon.gs): built in, so
// that a copied binary needs no file beside it.
extern const Bundle interpreterOptions;

// Writes the bundle's lines to out exactly as stored; false on a write error.
bool PutBundle(Bundle bundle, std::FILE* out);
