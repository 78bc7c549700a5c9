#pragma once
// The box sink: where the page stage's words go instead of the text sink
// when the output is to say where each word stands. It takes the same
// words in the same order, with the same separators, so that its words are
// those of the page text, and writes each page as rows of tab-separated
// values (the twelve columns that OCR tools read) or as one JSON object a
// line. Places are in points from the page's top left corner.
//
// It holds a page until it ends: lines are grouped into blocks (a figure,
// a column or sheet, text that reads another way) and blocks into
// paragraphs (after a gap wider than a line's own height) only once the
// whole page is known.
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "reader/face.h"
#include "reader/geometry.h"
#include "reader/text.h"
#include "reader/word.h"

enum class BoxForm { tsv, json };

// An axis-aligned box on the page.
struct PageBox {
  double left, top, right, bottom;
  void Add(const PageBox& b);
};

// The box on the page of a word placed so, from its face's ascent and
// descent.
PageBox GlyphBox(const Face& f, const Placed& p);

class BoxSink {
 public:
  BoxSink(std::FILE* out, BoxForm form, Charset charset);
  BoxSink(const BoxSink&) = delete;
  BoxSink& operator=(const BoxSink&) = delete;

  // The font of words in face f as it is set now (a face may be set again
  // later, as when its advances come), to be given with them; until the
  // page ends.
  uint32_t FontOf(const Face* f);
  // A word of the page in font, after its separator: none adds it to the
  // word before it.
  void Put(const Word& w, const PageBox& box, uint32_t font);
  // The words after this start a block of their own (the page stage sets
  // a figure apart so).
  void Break() { breakNext_ = true; }
  // Writes the page, numbered page, of size width by height (0 0 when the
  // stream did not say).
  void EndPage(int page, Pair size);

  // The number of the page whose words come now.
  void OnPage(int page) { page_ = page; }

  // A page of more words than this is written in parts, each with the
  // page's number, so that memory stays bounded; the parts before the last
  // have the size of the page before, where the page's own comes at its end.
  static constexpr size_t kHeldWords = 100000;
  // And so is a page whose words' text passes this many bytes: a word that
  // goes on and on would otherwise hold memory without bound, and its text
  // is found by 32-bit offsets.
  static constexpr size_t kHeldBytes = 1 << 24;

 private:
  struct BoxWord {
    uint32_t offset, size;  // of its text in bytes_
    PageBox box;
    uint32_t font;
    bool leftward;
  };
  struct Font {
    const Face* face;
    std::string name;     // as the face gives it
    double size;
    std::string written;  // the JSON of its name and size
  };
  struct Line {
    size_t first, end;  // of words_
    PageBox box;
    Placed frameBox;    // its first word's frame, and its box in that frame
    bool breakBefore;
    int block = 0, paragraph = 0, number = 0;  // from 1; number within its paragraph
  };
  void Group();
  void WriteTsv(int page, Pair size);
  void WriteJson(int page, Pair size);
  std::string_view TextOf(const BoxWord& w) const { return {bytes_.data() + w.offset, w.size}; }

  std::FILE* out_;
  const BoxForm form_;
  const Charset charset_;
  bool headerWritten_ = false;
  bool breakNext_ = false;
  int page_ = 1;
  Pair lastSize_{};
  std::vector<BoxWord> words_;
  std::vector<Line> lines_;
  std::string bytes_;
  std::string out_buffer_;  // the page as written
  std::string rowStart_;    // of the line's words
  // The page's fonts, found by face; the last one found first.
  std::vector<Font> fonts_;
  std::unordered_map<const Face*, uint32_t> fontIndex_;
  uint32_t lastFont_ = 0;
};
