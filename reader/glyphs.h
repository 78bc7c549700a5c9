#pragma once
// Glyph index translation: one byte of a string, through its font's
// encoding, becomes the ISO Latin-1 bytes that stand for its glyph.
#include <string>

#include "reader/ocr_ps.h"

// Appends the text of code c in encoding E to stringText (0 to 8 bytes,
// never a zero byte). An index the stream may not carry ends the stream
// through crash("unknown glyph index").
void TranslateByte(const EncodingVector& E, unsigned char c, std::string& stringText);
