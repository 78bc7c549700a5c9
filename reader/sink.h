#pragma once
// The text sink: the end of the reader's pipeline, which writes the page
// text, already in the output's character set, to the caller's stream. In
// UTF-8 it holds each line until it ends: a line of right-to-left script
// is put in logical order there, by the inverse bidirectional algorithm
// (see sink.cc).
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// The sink takes every line as painted left to right, in visual order.
// Where right-to-left script was placed leftward, word after word, the
// word assembler brackets each word placed left of the line's last one in
// U+2067 and U+2069 (right-to-left isolate, pop directional isolate, in
// UTF-8): the sink puts such a word, with the space before it, left of
// that word, and takes the brackets out. A word that touches the word left
// of where it goes opens with U+2066 instead and goes there without a space.
inline constexpr std::string_view kLeftOpen = "\xE2\x81\xA7";
inline constexpr std::string_view kLeftJoinedOpen = "\xE2\x81\xA6";
inline constexpr std::string_view kLeftClose = "\xE2\x81\xA9";

class TextSink {
 public:
  explicit TextSink(std::FILE* out, bool utf8 = false) : out_(out), utf8_(utf8) {}
  ~TextSink() { EndLine(); }
  TextSink(const TextSink&) = delete;
  TextSink& operator=(const TextSink&) = delete;

  void Put(char c) {
    if (!utf8_) {
      putc_unlocked(c, out_);
      return;
    }
    line_.push_back(c);
    if (static_cast<unsigned char>(c) >= kFirstRtlLead) mayReorder_ = true;
    if ((c == kLeftOpen.back() && line_.ends_with(kLeftOpen)) ||
        (c == kLeftJoinedOpen.back() && line_.ends_with(kLeftJoinedOpen))) {
      inLeftWord_ = true;
    } else if (c == kLeftClose.back() && line_.ends_with(kLeftClose)) {
      inLeftWord_ = false;
      MoveLeftWord();
    } else if (!inLeftWord_ && c != ' ' && c != kLeftOpen[0] && c != kLeftOpen[1]) {
      leftAt_ = std::string::npos;  // a word placed as usual (not a bracket's lead)
    }
    if (c == '\n' || c == '\f') {
      EndLine();
      passing_ = false;
    } else if (line_.size() >= kLongestLine) {
      // Memory stays bounded: the rest of so long a line passes as it is.
      passing_ = true;
      EndLine();
    }
  }
  void Write(std::string_view bytes) {
    if (!utf8_) {
      fwrite_unlocked(bytes.data(), 1, bytes.size(), out_);
      return;
    }
    // Printable ASCII, as most words are, neither ends the line nor marks
    // a word: it is held as it is, as Put would hold it byte by byte.
    bool plain = line_.size() + bytes.size() < kLongestLine;
    bool spaceOnly = true;
    for (char c : bytes) {
      plain = plain && c >= ' ' && c < 0x7F;
      spaceOnly = spaceOnly && c == ' ';
    }
    if (!plain) {
      for (char c : bytes) Put(c);
      return;
    }
    line_.append(bytes);
    if (!inLeftWord_ && !spaceOnly) leftAt_ = std::string::npos;
  }

 private:
  // No byte below this leads a right-to-left character or the mark.
  static constexpr unsigned char kFirstRtlLead = 0xD6;
  static constexpr size_t kLongestLine = 1 << 20;
  void EndLine();
  void MoveLeftWord();

  std::FILE* out_;
  bool utf8_;
  std::string line_;
  bool mayReorder_ = false;
  bool passing_ = false;  // the line is too long to be reordered
  bool inLeftWord_ = false;
  // Where the last word placed leftward begins in line_, while words go on
  // leftward; npos after any other word.
  size_t leftAt_ = std::string::npos;
};
