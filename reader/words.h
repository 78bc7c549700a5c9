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
  // Writes to page, in the page's character set.
  explicit WordAssembler(PageStage& page) : page_(page) {}

  // The character set that the text given must be in.
  Charset charset() const { return page_.charset(); }

  // One string's text from start to end in font f.
  void AddString(const Font& f, Pair start, Pair end, const Text& text);
  // A string too long to be held whole comes in pieces: each is written at
  // once, no part of any other word. The first writes the pending word
  // before it; the last gives the string's end.
  enum class Piece { first, more };
  void AddPiece(const Font& f, Pair start, const Text& text, Piece piece);
  void AddLastPiece(const Font& f, Pair start, const Text& text, Pair end);
  // Writes the pending word, and ends the page.
  void EndPage();
  // Writes the pending word at the end of the stream.
  void EndText();

  // A pending word that would grow past this many bytes is written out and
  // the string starts a word of its own: text painted over and over at one
  // spot would otherwise hold memory without bound.
  static constexpr size_t kLongestWord = 64 * 1024;

 private:
  // The word that strings join until one does not.
  struct Pending {
    Text text;  // empty: none
    const Font* font = nullptr;
    Pair start{}, end{};
    // It grew leftward, glyph by glyph, as right-to-left text is placed:
    // its text is in logical order.
    bool leftward = false;
    // A string of it begins or ends with right-to-left script: its other
    // glyphs, such as an Arabic comma or a glyph whose name says nothing,
    // go on in its direction.
    bool rightToLeft = false;
    bool endsOperator = false;  // its last string is a math operator alone
  };
  // What is written of a word or of a piece of a long string.
  struct Written {
    const Text& text;
    Placed box;
    Pair end;
    bool rightToLeft;   // it holds right-to-left script
    bool grewLeftward;  // the pending word, which grew leftward
  };
  void WriteWord();
  void Write(const Written& w);
  void WriteOn(const Written& w);
  void WritePiece(const Font& f, Pair start, Pair end, const Text& text);
  bool ReachesEnd(const std::optional<Pair>& end) const;
  bool JoinsLeftward(Pair start, Pair end, const Text& text, const Font& f) const;
  bool Joins(Pair start, Pair end, size_t width, const Font& f, bool isOperator) const;
  bool PaintedAgain(const Font& f, Pair start, Pair end, const Text& text);

  PageStage& page_;
  Pending word_;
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
