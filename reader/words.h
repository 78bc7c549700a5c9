#pragma once
// The word assembler: strings join into words by their positions, and each
// word goes to the page stage with a space or a newline in front of it by
// its box, measured along and across the way its text reads.
#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "reader/fonts.h"
#include "reader/geometry.h"
#include "reader/page.h"
#include "reader/text.h"

class WordAssembler {
 public:
  WordAssembler(Charset charset, PageStage& page) : charset_(charset), page_(page) {}

  // One string's text from start to end in font f.
  void AddString(const Font& f, Pair start, Pair end, const Text& text);
  // A piece of a string too long to be held whole: written at once, no
  // part of any other word. The last piece gives the string's end.
  void AddPiece(const Font& f, Pair start, const Text& text, bool first, const Pair* end);
  // Writes the pending word, and ends the page.
  void EndPage();
  // Writes the pending word at the end of the stream.
  void EndText();

  // A pending word that would grow past this many bytes is written out and
  // the string starts a word of its own: text painted over and over at one
  // spot would otherwise hold memory without bound.
  static constexpr size_t kLongestWord = 64 * 1024;

 private:
  void WriteWord();
  void Write(const Text& text, const Placed& box, Pair end, bool separated, bool rightToLeft,
             bool grewLeftward);
  bool ReachesEnd(const std::optional<Pair>& end) const;
  bool JoinsLeftward(Pair start, Pair end, const Text& text, const Font& f) const;
  bool Joins(Pair start, Pair end, size_t width, const Font& f, bool isOperator) const;
  bool PaintedAgain(const Font& f, Pair start, Pair end, const Text& text);

  Charset charset_;
  PageStage& page_;
  // The pending word; empty text: none.
  Text word_;
  const Font* wordFont_ = nullptr;
  Pair wordStart_{}, wordEnd_{};
  // The pending word grew leftward, glyph by glyph, as right-to-left text
  // is placed: its text is in logical order.
  bool wordLeftward_ = false;
  // A string of the pending word begins or ends with right-to-left script:
  // its other glyphs, such as an Arabic comma or a glyph whose name says
  // nothing, go on in its direction.
  bool wordRightToLeft_ = false;
  bool wordEndsOperator_ = false;  // its last string is a math operator alone
  // The last word written on the page, if any.
  bool pageHasWords_ = false;
  Placed last_{};
  bool lastRightToLeft_ = false;  // the last word holds right-to-left script
  // Where the last word written on the line ends, and where the word before
  // the last one set as usual ends: the words that a word which grew
  // leftward is set against, as a word of its line or one placed left of it.
  std::optional<Pair> lastEnd_, runLeftEnd_;
  bool pieceWritten_ = false;  // of the long string being written
  // The page's last strings, newest at recentNext_ - 1, for text painted
  // twice (fake bold, drop shadows).
  // A font number may name another font after a restore: the font is
  // known by its slot and what it was then.
  struct Painted {
    const Font* font = nullptr;
    Pair xUnit{}, yUnit{};
    const Encoding* encoding = nullptr;
    Pair start{};
    std::string bytes;
  };
  static constexpr size_t kRecentStrings = 16;
  std::array<Painted, kRecentStrings> recent_{};
  size_t recentNext_ = 0;
};
