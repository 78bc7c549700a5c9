#pragma once
// Translated text as it passes from glyph translation to the page: its
// bytes in the output's character set, and the marks that joining needs.
#include <cstddef>
#include <cstdint>
#include <string>

// The character set of the text written.
enum class Charset { latin1, utf8 };

// One glyph of a text: the character it stands for (an accent in its
// spacing form; 0 for none or several) and the length of its text.
struct GlyphMark {
  char32_t cp;
  uint32_t bytes, width;
};

// Its width is the length of its ISO Latin-1 rendering. Joining divides by
// the width in either character set, so both give the same words.
struct Text {
  std::string bytes;
  size_t width = 0;
  GlyphMark first{}, last{};  // the first and the last glyph, for accents

  bool empty() const { return bytes.empty(); }
  void clear() {  // keeps the buffer
    bytes.clear();
    width = 0;
    first = last = {};
  }
};
