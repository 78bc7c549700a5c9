#pragma once
// Glyph index translation: each byte of a string, through its font's
// encoding, becomes the text that stands for its glyph in the output's
// character set.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "reader/fonts.h"
#include "reader/text.h"

// Whether a character that a font's own tables give a glyph can stand for
// it: no control character, and not the replacement character, which says
// no more than an unknown glyph does.
inline bool StandsForGlyph(char32_t u) {
  return u >= 0x20 && !(u >= 0x7F && u < 0xA0) && u != 0xFFFD && u <= 0x10FFFF;
}

class GlyphTranslator {
 public:
  explicit GlyphTranslator(Charset charset) : charset_(charset) {}

  Charset charset() const { return charset_; }

  // Appends the text of code c in encoding E to text (never a zero byte).
  // An index the stream may not carry rejects the stream ("unknown glyph
  // index").
  void Translate(const Encoding& E, unsigned char c, Text& text) const {
    if (const char g = E.plain[c]) [[likely]] {
      const GlyphMark mark = {static_cast<unsigned char>(g), 1, 1};
      if (text.bytes.empty()) text.first = mark;
      text.last = mark;
      text.bytes.push_back(g);
      ++text.width;
      return;
    }
    TranslateOther(E, c, text);
  }
  // Appends the text of every byte of bytes, as byte after byte would: each
  // run of plain ASCII glyphs looked up once, gathered on the stack and
  // appended in one step.
  void Translate(const Encoding& E, std::string_view bytes, Text& text) const {
    const char* const plain = E.plain.data();
    const auto* code = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = code + bytes.size();
    while (code < end) {
      char run[kRunBytes];
      size_t n = 0;
      const size_t most = std::min(kRunBytes, static_cast<size_t>(end - code));
      for (char g; n < most && (g = plain[code[n]]) != 0; ++n) run[n] = g;
      if (n == 0) {
        TranslateOther(E, *code++, text);
        continue;
      }
      if (text.bytes.empty()) text.first = {static_cast<unsigned char>(run[0]), 1, 1};
      text.last = {static_cast<unsigned char>(run[n - 1]), 1, 1};
      text.bytes.append(run, n);
      text.width += n;
      code += n;
    }
  }

  // Appends the text of an encoding entry, as Register gives one.
  void TranslateEntry(int32_t entry, Text& text) const;

  // The encoding entry of a glyph that stands for the n characters at cps,
  // which the stream gave for a name outside the glyph table (QU).
  int32_t Register(const char32_t* cps, size_t n);

  // A glyph's text as translation appends it, both renderings in place: at
  // most kMaxCharacters characters of at most 4 bytes each.
  static constexpr size_t kMaxGlyphBytes = 4 * contract::kMaxCharacters;
  struct Packed {
    char bytes[2][kMaxGlyphBytes];  // by Charset
    uint8_t len[2];
    char32_t cp;
  };

 private:
  // The most plain ASCII glyphs that Translate gathers at once.
  static constexpr size_t kRunBytes = 64;
  void TranslateOther(const Encoding& E, unsigned char c, Text& text) const;
  const Packed& Lookup(const Encoding& E, unsigned char c) const;
  const Packed& LookupEntry(uint32_t g) const;
  void Append(Text& text, const Packed& g) const;
  void AppendHyphenated(Text& text, const Packed& g) const;

  Charset charset_;
  // The glyphs that the stream gave by their characters: each distinct
  // sequence once, up to a bound that no document needs.
  std::vector<Packed> unicodeGlyphs_;
  std::map<std::u32string, int32_t> unicodeIndex_;
};

// Whether text holds only glyphs that carry no character, each written as
// the unknown glyph's mark.
bool NoCharacter(const Text& text);
