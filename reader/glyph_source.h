#pragma once
// The glyph source: reads the glyph stream that quillon-pdf writes, where
// every glyph comes with its own text and place, and hands the word
// assembler the runs of glyphs that touch, as the string cutter hands it
// the pieces of a PostScript string. Neither the report stream's parser
// nor its font tables take part.
//
// The stream, one directive a line, numbers as decimal integers: places in
// hundredths of a device unit (points, y down, the page's top left corner
// at 0 0), matrices and measures in ten-thousandths.
//   P width height            a page begins
//   F n space ascent descent bottom top type3 name
//                             font n: its space's advance, its ascender and
//                             descender, its box's bottom and top, in ems;
//                             whether it is a Type 3 font; its name
//   A n up down               font n's letters reach up to up and down to
//                             down from the baseline, in ems (b d f h k l t
//                             and g j p q y); for the boxes of words only
//   S n a b c d vertical      the glyphs that follow are in font n under the
//                             device matrix [a b c d] of one em
//   W glyph advance           the advance of a glyph of the current font, in
//                             ems, given once a font, glyph and direction
//   G x y glyph character     a glyph at its origin: its Unicode character,
//                             -1 for none of its own (a second glyph of one
//                             character), 0xFFFD or below 32 for unknown
//   C character               one more character of the glyph before
//   E                         the page ends (a page not read has no P)
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "reader/face.h"
#include "reader/glyphs.h"
#include "reader/text.h"
#include "reader/words.h"

class GlyphSource {
 public:
  // pageEnded is called after each page has ended; false stops the reading.
  GlyphSource(GlyphTranslator& glyphs, WordAssembler& words, std::function<bool()> pageEnded)
      : glyphs_(glyphs), words_(words), pageEnded_(std::move(pageEnded)) {}

  // Reads descriptor fd, which stays the caller's, to the stream's end.
  // Throws Truncated at end of file inside a directive, and rejects a
  // stream that breaks the format through RejectReport.
  void Read(int fd);
  // The same from memory.
  void Read(std::string_view bytes);

 private:
  struct FontInfo {
    double space, ascent, descent, bottom, top;
    bool type3;
    std::string name;
    bool notation;          // a font of music notation, by its name
    double reachUp = 0, reachDown = 0;  // A's; 0 0 when none came
    std::vector<double> advance[2];  // by glyph id, in ems; NaN where none was given
  };

  void Run();
  int Get();
  int Refill();
  int64_t Number();
  int64_t SlowNumber();
  void EndOfLine();
  void ReadFont();
  void ReadReach();
  void ReadSpan();
  void ReadAdvance();
  void ReadGlyph();
  void ReadMore();
  void EndPage();
  void EndPiece();
  void Character(int64_t cp, Text& text);
  void TexCode(int64_t code, Text& text);
  const Face& FaceFor(int32_t font, const int64_t (&matrix)[4]);

  GlyphTranslator& glyphs_;
  WordAssembler& words_;
  std::function<bool()> pageEnded_;
  bool stopped_ = false;  // after the last page asked for

  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;
  const char* data_ = nullptr;
  size_t pos_ = 0, len_ = 0;

  // At fixed addresses: the current span points at one, and faces at their
  // names.
  std::deque<FontInfo> fonts_;
  size_t advances_ = 0;  // slots of the fonts' advance tables
  // The faces of this page's spans, each at a fixed address for the word
  // assembler, which knows a font by it; made again each page.
  std::deque<Face> faces_;
  struct FaceKey {
    int32_t font, vertical;
    int64_t m[4];
    bool operator==(const FaceKey&) const = default;
  };
  struct FaceHash {
    size_t operator()(const FaceKey& k) const;
  };
  std::unordered_map<FaceKey, const Face*, FaceHash> faceIndex_;

  // The current span.
  FontInfo* font_ = nullptr;
  const Face* face_ = nullptr;
  int vertical_ = 0;
  // The run of touching glyphs not yet given on.
  Text piece_;
  Text glyph_;
  Pair pieceStart_{}, pieceEnd_{};
  const Face* pieceFace_ = nullptr;
  bool lastInPiece_ = false;  // the last glyph read went into piece_
  // The last glyph's origin, and its face.
  Pair lastOrigin_{};
  const Face* lastFace_ = nullptr;
  // Single characters' entries in the glyph translator, by code point.
  std::vector<int32_t> planeEntries_;
  std::unordered_map<int64_t, int32_t> entries_;
  std::array<int32_t, 256> texEntries_{};
};
