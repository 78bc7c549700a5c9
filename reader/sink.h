#pragma once
// The text sink: the end of the reader's pipeline, which writes the page
// text, already in the output's character set, to the caller's stream.
#include <cstdio>
#include <string_view>

class TextSink {
 public:
  explicit TextSink(std::FILE* out) : out_(out) {}
  void Put(char c) { putc_unlocked(c, out_); }
  void Write(std::string_view bytes) { fwrite_unlocked(bytes.data(), 1, bytes.size(), out_); }

 private:
  std::FILE* out_;
};
