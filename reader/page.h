#pragma once
// The page stage: takes the words of a page, each with the separator in
// front of it and its box, holds the page, and passes it on to the text
// sink in the order it reads: running text as it was painted, the labels
// of a figure by rows from the top; or, in layout mode, laid out on a
// character grid. The lines and the form feed that end a page are its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reader/geometry.h"
#include "reader/sink.h"
#include "reader/text.h"
#include "reader/word.h"

class PageStage {
 public:
  // Writes to sink, in the sink's character set.
  explicit PageStage(TextSink& sink, bool layout = false) : sink_(sink), layout_(layout) {}

  Charset charset() const { return sink_.charset(); }

  void Add(const Word& w);
  // Ends the page's last line and the page.
  void EndPage();
  // Ends the last line at the end of the stream: text painted after the
  // last page break still belongs to the document, but no page ended.
  void EndText();

  // A page holds at most this many words, or bytes of text; past that it
  // is written as painted and the rest of it streams on, so that memory
  // stays bounded. Figures and listings are far smaller.
  static constexpr size_t kHeldWords = 20000;
  static constexpr size_t kHeldBytes = 1 << 20;

  // A word held: its box in its frame; level: the frame is the page's.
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

 private:
  void Write();
  void WritePainted(size_t from, size_t to);
  void WriteRows(const std::vector<size_t>& level);
  void WriteLayout();
  bool MayHoldFigure() const;
  size_t Characters(std::string_view text) const;
  void Put(const Word& w);
  void Put(Separator separator, const Held& h);
  const Word& Outgoing(Separator separator, std::string_view text);
  std::string_view TextOf(const Held& h) const { return {bytes_.data() + h.offset, h.size}; }

  TextSink& sink_;
  bool layout_;
  bool pageHasWords_ = false;  // written to the sink
  bool streaming_ = false;     // the page outgrew what is held
  std::vector<Held> words_;
  std::string bytes_;
  std::vector<std::pair<size_t, size_t>> lines_;  // of the page being written
  // The word passed on to the sink, one at a time. The sink reads no box:
  // it has none.
  Word out_{};
};
