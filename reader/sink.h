#pragma once
// The text sink: the end of the reader's pipeline, which writes the page
// text, already in the output's character set, to the caller's stream. It
// holds each line until it ends and writes it at once; in UTF-8 a line of
// right-to-left script is put in logical order there, by the inverse
// bidirectional algorithm (see sink.cc).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "reader/text.h"
#include "reader/word.h"

// The sink takes every line as painted left to right, in visual order.
// Where right-to-left script was placed leftward, word after word, a word
// placed left of the line's last one comes marked leftward: the sink sets
// it, with a space, left of the word it was placed against, which is the
// last word placed leftward while words go on so, else the text after the
// line's last space. One joined on its left goes there without the space
// before that place. Each such run of words is held apart from the line
// and set into it once, as the line ends, so that a line costs time in
// proportion to its length however its words were placed.
class TextSink {
 public:
  explicit TextSink(std::FILE* out, Charset charset = Charset::latin1)
      : out_(out), charset_(charset) {}
  ~TextSink() { EndLine(); }
  TextSink(const TextSink&) = delete;
  TextSink& operator=(const TextSink&) = delete;

  // The character set of the text written, which every stage before the
  // sink writes in.
  Charset charset() const { return charset_; }

  // A word, after its separator.
  void Put(const Word& w) {
    if (charset_ != Charset::utf8) {
      // Held until the line ends: one write a line, not two a word.
      if (w.separator != Separator::none) line_.push_back(SeparatorByte(w.separator));
      line_.append(w.text);
      if (line_.size() >= kLongestLine) EndLine();
      return;
    }
    if (w.separator == Separator::newline) NewLine();
    // A word placed against one that was written out already, as a line
    // too long to hold passes, goes on as painted.
    if (w.leftward && !(cut_ && !inRun_)) {
      PutLeft(w);
    } else {
      if (w.separator == Separator::space) {
        line_.push_back(' ');
        afterSpace_ = line_.size();
        cut_ = false;
      }
      Hold(w.text);
    }
  }
  // In ISO Latin-1: words after their separators, as Put would write them.
  void PutHeld(std::string_view text) {
    line_.append(text);
    if (line_.size() >= kLongestLine) EndLine();
  }
  // n spaces, which set the next word at its column on the grid.
  void PutSpaces(size_t n) {
    line_.append(n, ' ');
    if (n > 0) afterSpace_ = line_.size();
    cut_ = false;
  }
  // Ends the line.
  void NewLine() { End("\n"); }
  // A form feed and a newline, which end a page.
  void EndPage() { End("\f\n"); }

 private:
  // No byte below this leads a right-to-left character or the mark.
  static constexpr unsigned char kFirstRtlLead = 0xD6;
  static constexpr size_t kLongestLine = 1 << 20;
  void Hold(std::string_view text);
  void PutLeft(const Word& w);
  void Bound();
  void PopSpace();
  void End(std::string_view end) {
    line_.append(end);
    EndLine();
    passing_ = cut_ = false;
  }
  void EndLine();
  void Visual(std::string& visual) const;

  std::FILE* out_;
  const Charset charset_;
  // The line held, in visual order, without the words of its runs; in
  // Latin-1, as it came.
  std::string line_;
  size_t afterSpace_ = 0;  // where line_'s last space ends; 0: it has none
  // Words placed leftward one after another: each goes left of the one
  // before it, the first left of the text at `at` in line_. A run set at
  // the place of one before it goes right of that one.
  struct Run {
    size_t at;
    uint32_t first, words;  // of runEnds_
    uint32_t joins;         // its words joined on their left
  };
  std::vector<Run> runs_;
  std::string runText_;            // the runs' words, as they came
  std::vector<uint32_t> runEnds_;  // where each of them ends in runText_
  bool inRun_ = false;             // words go on leftward
  bool mayReorder_ = false;
  bool passing_ = false;  // the line is too long to be reordered
  // The line's last word began in the part of it that was written out.
  bool cut_ = false;
};
