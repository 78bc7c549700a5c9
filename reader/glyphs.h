#pragma once
// Glyph index translation: one byte of a string, through its font's
// encoding, becomes the text that stands for its glyph in the output's
// character set.
#include <cstdint>
#include <string>

#include "reader/encode.h"
#include "reader/ocr_ps.h"

// One glyph of a text: the character it stands for (an accent in its
// spacing form; 0 for none or several) and the length of its text.
struct GlyphMark {
  char32_t cp;
  uint32_t bytes, width;
};

// Translated text: its bytes in the output's character set, and its width,
// the length of its ISO Latin-1 rendering. Joining divides by the width in
// either character set, so both give the same words.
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

// The character set of the text that follows; Filter sets it for each job.
void SetCharset(Charset charset);
// Forgets the Unicode glyphs of the last job.
void ResetGlyphs();

// Appends the text of code c in encoding E to text (never a zero byte). An
// index the stream may not carry ends the stream through
// crash("unknown glyph index").
void TranslateByte(const EncodingVector& E, unsigned char c, Text& text);

// The encoding entry of a glyph that stands for the n characters at cps,
// which the stream gave for a name outside the glyph table.
int32_t UnicodeGlyph(const char32_t* cps, size_t n);

// The glyph indexes a stream may carry: the glyph table's, and
// kUnknownGlyph for a name outside it.
constexpr int32_t kGlyphCount = contract::kGlyphCount;

// Where encoding entries that read a code as ISO Latin-1 itself begin: an
// encoding that names none of the letters is read so.
constexpr int32_t kRawCodeFirst = 1 << 24;

// Whether text is one accent glyph alone. Asked of every string: letters
// and strings of several glyphs are told apart here.
inline bool AccentAlone(const Text& text) {
  const char32_t cp = text.first.cp;
  return !text.empty() && text.first.bytes == text.bytes.size() && (cp == 0x60 || cp >= 0xA8) &&
         AccentOf(cp);
}

// Appends word's continuation s. When s starts back inside the word
// (setBack) and an accent meets a letter there, as TeX sets them, the two
// become the accented letter, or the letter alone where the character set
// has none.
void JoinText(Text& word, const Text& s, bool setBack);
