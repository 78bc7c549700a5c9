#pragma once
// The page stage: takes the words of a page, each with the separator in
// front of it and its box, holds the page, and passes it on to the text
// sink in the order it reads: running text as it was painted, the labels
// of a figure by rows from the top; or, in layout mode, laid out on a
// character grid. The lines and the form feed that end a page are its own.
// It counts the pages, and writes only those asked for.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reader/boxes.h"
#include "reader/geometry.h"
#include "reader/sink.h"
#include "reader/text.h"
#include "reader/word.h"

// Which pages the page stage writes, and how.
struct PageOptions {
  // Each page laid out on a character grid (indentation and columns kept)
  // rather than read as words and lines.
  bool layout = false;
  // Pages are counted from 1, every page the stream ends and the text
  // after the last one; those before firstPage, and after lastPage unless
  // it is 0, are dropped.
  int firstPage = 1;
  int lastPage = 0;
  // Where the words go, with their boxes, instead of the text sink; not
  // with layout.
  BoxSink* boxes = nullptr;
};

class PageStage {
 public:
  // Writes to sink, in the sink's character set.
  explicit PageStage(TextSink& sink, const PageOptions& options = {})
      : sink_(sink), options_(options), dropping_(!Kept(1)) {}

  Charset charset() const { return sink_.charset(); }

  void Add(const Word& w);
  // Ends the page's last line and the page.
  void EndPage();
  // The size of the page being painted, for the box sink; the last one
  // given holds until another is.
  void PageSize(Pair size) { pageSize_ = size; }
  // Ends the last line at the end of the stream: text painted after the
  // last page break still belongs to the document, but no page ended.
  void EndText();

  // Whether any word was written, on any page.
  bool WroteWords() const { return wroteWords_; }
  // The pages ended so far, written or dropped.
  int PagesEnded() const { return pagesEnded_; }
  // Whether the last page asked for has ended: nothing after it is written.
  bool LastPageEnded() const {
    return options_.lastPage > 0 && pagesEnded_ >= options_.lastPage;
  }

  // A page holds at most this many words, or bytes of text; past that it
  // is written as painted and the rest of it streams on, so that memory
  // stays bounded. Figures and listings are far smaller.
  static constexpr size_t kHeldWords = 20000;
  static constexpr size_t kHeldBytes = 1 << 20;

  // A word held: its box in its frame; level: it reads the page's main
  // way (its frame is the page's as it comes).
  struct Held {
    Separator separator;
    bool level;
    bool leftward, joinedLeft;  // as the word came
    uint32_t offset, size;      // of its text in bytes_
    // Of a word placed leftward, the bytes that go left: those after them
    // came written on after it, and go on after the line's last word.
    uint32_t leftSize;
    WordBox box;
    Frame frame;
  };
  // A line of the page as painted: words [first, end) of words_.
  struct Line {
    size_t first, end;
    bool level;  // each of its words reads the page's main way
    bool text;   // level, in a block of running text
    bool label;  // it may be a figure's: turned, short, or in no such block
    bool leftward;  // a word of it was placed leftward
    // Of its words, when level: their box, and their lowest and highest
    // middles across.
    WordBox box;
    int64_t minMid, maxMid;
  };

 private:
  bool Kept(int page) const {
    return page >= options_.firstPage && (options_.lastPage <= 0 || page <= options_.lastPage);
  }
  void Write();
  void WritePainted(size_t from, size_t to);
  bool WriteAsHeld();
  void Clear();
  void WriteRows(const std::vector<size_t>& level);
  void WriteLayout();
  void MarkLevel();
  void FindLines();
  void PlaceMargins();
  bool MayHoldFigure() const;
  size_t Characters(std::string_view text) const;
  void Put(const Word& w);
  // A held word, after separator.
  void Put(Separator separator, const Held& h) {
    if (options_.boxes) [[unlikely]] {
      PutBoxed(separator, h);
      return;
    }
    if (h.leftward) [[unlikely]] {
      PutLeftward(separator, h);
      return;
    }
    PutOut(separator, TextOf(h));
  }
  void PutLeftward(Separator separator, const Held& h);
  void PutBoxed(Separator separator, const Held& h);
  void PutOut(Separator separator, std::string_view text) {
    out_.text = text;
    out_.separator = pageHasWords_ ? separator : Separator::none;
    sink_.Put(out_);
    pageHasWords_ = wroteWords_ = true;
  }
  // The words that follow start a block of the box sink's.
  void Break() {
    if (options_.boxes) options_.boxes->Break();
  }
  std::string_view TextOf(const Held& h) const { return {bytes_.data() + h.offset, h.size}; }

  TextSink& sink_;
  const PageOptions options_;
  int pagesEnded_ = 0;
  bool dropping_;  // the page being painted is not written
  bool pageHasWords_ = false;  // written to the sink
  bool wroteWords_ = false;    // on any page
  bool streaming_ = false;     // the page outgrew what is held
  std::vector<Held> words_;
  // The words' texts, each after its separator's byte (none for a word
  // with none), as the ISO Latin-1 sink writes them.
  std::string bytes_;
  size_t textBytes_ = 0;  // of bytes_, those of the texts
  // For the box sink alone, by word held: its boxes, its font and whether
  // it was painted leftward.
  struct Where {
    Placed placed;
    PageBox box;
    uint32_t font;
    bool paintedLeftward;
  };
  std::vector<Where> where_;
  Pair pageSize_{};
  std::vector<Line> lines_;  // of the page being written
  // The word passed on to the sink, one at a time: placed as usual but
  // while a word placed leftward is passed on. The sink reads no box: it
  // has none.
  Word out_{};
};
