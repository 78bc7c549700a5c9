#pragma once
// The string cutter: a painted string comes whole, and is cut at its
// font's space character into the pieces that the word assembler joins.
// Each piece runs from its first character's origin to where its last
// character ends, placed by the font's advances and the string's spacing
// from the string's start. Under spacing between letters, a string without
// a space goes on character by character.
#include <cstddef>
#include <string_view>

#include "reader/fonts.h"
#include "reader/glyphs.h"
#include "reader/records.h"
#include "reader/stream.h"
#include "reader/text.h"
#include "reader/words.h"

class StringCutter {
 public:
  StringCutter(const GlyphTranslator& glyphs, WordAssembler& words)
      : glyphs_(glyphs), words_(words) {}

  // One string directive in font f: a whole string, or one part of a string
  // longer than the parser holds at once.
  void Add(const Font& f, const StringDirective& s);
  // A call that placed each character: every character other than the
  // space is a piece of its own, from its origin to its origin plus its
  // advance, so that the displacements show as gaps.
  void Add(const Font& f, const PlacedDirective& p);

  // A piece longer than this many bytes goes on in parts of this many, as
  // the parser gives a string: the text of one spot has a bound.
  static constexpr size_t kLongestPiece = StreamParser::kStringPiece;

 private:
  template <typename Code, typename Move>
  Pair PlaceCharacters(const Font& f, Pair at, size_t n, Code code, Move move,
                       const Pair* failedEnd);
  size_t Painted(const Font& f, const StringDirective& s) const;
  void Append(std::string_view letters, Pair first);
  void EndPiece(Pair end);

  const GlyphTranslator& glyphs_;
  WordAssembler& words_;
  const Font* font_ = nullptr;
  Pair at_{};          // where the next character's origin is
  Pair pieceStart_{};  // the current piece's first origin, as the stream rounds it
  Text text_;          // the current piece's text not yet given on
  Text glyph_;         // a placed character's
  size_t pieceBytes_ = 0;
  Pair lastSpacing_{};  // the spacing after the current piece's last character
  bool partGiven_ = false;  // of the current piece, a part went on already
};
