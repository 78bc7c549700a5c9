#pragma once
// The word assembler: pieces of text join into words by their positions,
// and each word goes to the page stage with a space or a newline in front
// of it by its box, measured along and across the way its text reads.
//
// A piece is what a source of glyphs paints at once: glyphs of one font,
// one after the other along their baseline, with no word space among them
// (a source cuts its strings at the font's space character; a glyph placed
// on its own is a piece of its own). It comes as
//   face   how its font is set on the page (reader/face.h); the assembler
//          knows a font by its face's address, so the face stays alive,
//          at that address, for the whole job;
//   start  its first glyph's origin, and
//   end    where its last glyph's advance ends, on the page's device space
//          (1/72 inch, y growing down the page): end - start is its
//          advance, and its direction the way it runs;
//   text   its glyphs' text in the assembler's character set (charset()),
//          with its width and its first and last glyphs (reader/text.h).
// Pieces come in the order they were painted, each page's followed by
// EndPage() and the whole job's by EndText(). A piece that joins the word
// before it, glyph by glyph leftward as right-to-left script is placed,
// or forward, or as an accent over a letter, becomes part of it; one
// painted again at its spot in the same face (fake bold) counts once. The
// stream's reader gives its strings in such pieces through the string
// cutter; any other source may call AddString and EndPage and EndText
// alone.
#include <array>
#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reader/face.h"
#include "reader/geometry.h"
#include "reader/page.h"
#include "reader/text.h"

class WordAssembler {
 public:
  // Writes to page, in the page's character set.
  explicit WordAssembler(PageStage& page) : page_(page) {}

  // The character set that the text given must be in.
  Charset charset() const { return page_.charset(); }

  // A piece of text from start to end in face f (see above).
  void AddString(const Face& f, Pair start, Pair end, const Text& text);
  // A piece too long to be held whole comes in parts: each is written at
  // once, no part of any other word. The first writes the pending word
  // before it; the last gives the piece's end.
  enum class Part { first, more };
  void AddPart(const Face& f, Pair start, const Text& text, Part part);
  void AddLastPart(const Face& f, Pair start, const Text& text, Pair end);
  // A space character painted from start to where its advance ends, in
  // face f: it breaks the word before it from the next piece, whatever
  // small shift comes between, unless that piece overlaps it.
  void AddSpace(const Face& f, Pair start, Pair end) { space_ = {&f, start, end}; }
  // Writes the pending word, and ends the page.
  void EndPage();
  // The size of the page being painted, when its source knows it.
  void PageSize(Pair size) { page_.PageSize(size); }
  // Writes the pending word at the end of the stream.
  void EndText();

  // A pending word that would grow past this many bytes is written out and
  // the string starts a word of its own: text painted over and over at one
  // spot would otherwise hold memory without bound.
  static constexpr size_t kLongestWord = 64 * 1024;

 private:
  // The word that pieces join until one does not.
  struct Pending {
    Text text;  // empty: none
    const Face* face = nullptr;
    const Face* lastFace = nullptr;  // of its last piece
    Pair start{}, end{};
    // It grew leftward, glyph by glyph, as right-to-left text is placed:
    // its text is in logical order.
    bool leftward = false;
    // A string of it begins or ends with right-to-left script: its other
    // glyphs, such as an Arabic comma or a glyph whose name says nothing,
    // go on in its direction.
    bool rightToLeft = false;
    bool endsOperator = false;  // its last string is a math operator alone
    // It grew in front, glyph by glyph from its end, in left-to-right script.
    bool before = false;
  };
  // What is written of a word or of a part of a long piece.
  struct Written {
    const Text& text;
    const Face& face;
    Placed box;
    Pair end;
    bool rightToLeft;   // it holds right-to-left script
    bool grewLeftward;  // the pending word, which grew leftward
  };
  void WriteWord();
  void WriteWord(const Frame& frame);
  void WriteRun();
  bool Before(const Pending& next) const;
  void Write(const Written& w);
  void WriteOn(const Written& w);
  void WritePart(const Face& f, Pair start, Pair end, const Text& text);
  bool ReachesEnd(const std::optional<Pair>& end) const;
  bool JoinsLeftward(Pair start, Pair end, const Text& text, const Face& f,
                     const Frame& fr) const;
  bool JoinsBefore(Pair start, Pair end, const Text& text, const Face& f,
                   const Frame& fr) const;
  bool EndsAtWordStart(Pair start, Pair end, const Face& f, const Frame& fr) const;
  bool Joins(Pair start, Pair end, size_t width, const Face& f, bool isOperator,
             const Frame& fr) const;
  bool PaintedAgain(const Face& f, Pair start, Pair end, const Text& text);
  bool AfterSpace(Pair start, const Frame& fr) const;
  static bool NotationSymbol(const Face& f, const Text& text);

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
  bool partWritten_ = false;  // of the long piece being written
  // The last space painted since the last piece; no face: none.
  struct Space {
    const Face* face = nullptr;
    Pair start{}, end{};
  };
  Space space_;
  // Words painted from the end of their line, each grown in front and left
  // of the one before: held, and written from the left when the run ends.
  std::vector<Pending> backRun_;
  static constexpr size_t kBackRunWords = 64;
  // The page's last strings, newest at recentNext_ - 1, for text painted
  // twice (fake bold, drop shadows), known by their text and by the size
  // and direction of their faces, whatever number the face has. Their
  // starts are held apart from the rest, so that one pass over them finds
  // the few strings near a new one.
  struct Painted {
    Pair xUnit{}, yUnit{};
    // Its bytes: a short string's in place, since every string is held
    // here as it comes; a longer one's in longer.
    static constexpr size_t kInPlace = 24;
    size_t size = 0;
    char inPlace[kInPlace];
    std::string longer;

    std::string_view bytes() const {
      return size <= kInPlace ? std::string_view(inPlace, size) : std::string_view(longer);
    }
    void Hold(std::string_view b) {
      size = b.size();
      if (size <= kInPlace) std::memcpy(inPlace, b.data(), size);
      else longer.assign(b);
    }
  };
  static constexpr size_t kRecentStrings = 16;
  // Where each started; NaN in a slot that holds no string, which is near
  // no start.
  static constexpr std::array<double, kRecentStrings> NoStarts() {
    std::array<double, kRecentStrings> none;
    none.fill(std::numeric_limits<double>::quiet_NaN());
    return none;
  }
  std::array<double, kRecentStrings> recentX_ = NoStarts(), recentY_ = NoStarts();
  std::array<Painted, kRecentStrings> recent_{};
  size_t recentNext_ = 0;
};
