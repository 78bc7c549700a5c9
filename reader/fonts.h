#pragma once
// The font tables: what QM, QE, QU and QF introduce, by number, with the
// facts derived from them worked out once, as each arrives.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "reader/face.h"
#include "reader/records.h"

// Where encoding entries that read a code as ISO Latin-1 itself begin: an
// encoding that names none of the letters is read so.
constexpr int32_t kRawCodeFirst = 1 << 24;
// Where the entries of glyphs that QU gave by their characters begin.
constexpr int32_t kUnicodeFirst = 1 << 25;

// Most glyphs are ASCII, which both character sets write as the index;
// the quotes and the minus are not.
inline bool PlainAscii(int32_t g) {
  return static_cast<uint32_t>(g) - 32 < 95 && g != 39 && g != 45 && g != 96;
}

// A font's encoding: one glyph index for each code (the stream's, or one
// of the reader's own above), and whether it is a TrueType font's.
struct Encoding {
  std::array<int32_t, 256> glyphs;
  // Of each code whose glyph is plain ASCII, that character; 0 for the
  // others. Translation reads most codes here, byte for byte.
  std::array<char, 256> plain;
  // It names a "Gxx" glyph: its .notdef codes then stand for themselves.
  bool trueType;

  // Sets the glyphs and works out what follows from them.
  void Assign(const std::array<int32_t, 256>& g);
};

// What a font is on the page, in reporting (device) units: its face, which
// is all that the word assembler sees of it, and what the string cutter
// needs to place and translate its codes.
struct Font : Face {
  // Its encoding by number: a later QE under that number changes its text.
  const Encoding* encoding;
  // Its space character's code, or kNoSpaceCode; each code's advance.
  int32_t spaceCode = contract::kNoSpaceCode;
  std::array<Pair, 256> advance{};
  std::string fontName;  // what the face's name shows
};

class FontTables {
 public:
  FontTables();

  void Add(const MetricsDirective& m);
  void Add(const EncodingDirective& e);
  // glyphs[i]: the entry of u's i-th code, which the glyph translator gave
  // for its characters.
  void Add(const UnicodeDirective& u, const int32_t* glyphs);
  void Add(const FontDirective& f);
  void Add(const ReachDirective& r);

  // Font number n, or nullptr when no directive introduced it.
  const Font* FindFont(int32_t n) const;

 private:
  template <typename Record>
  using Table = std::vector<std::unique_ptr<Record>>;
  Table<MetricsDirective> metrics_;
  Table<Encoding> encodings_;
  Table<Font> fonts_;
};
