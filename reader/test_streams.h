#pragma once
// For the reader's tests: directives in the stream's own layout (numbers
// in hundredths), and a stream converted in memory.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "reader/ocr_ps.h"

namespace test_streams {

struct Outcome {
  StreamEnd end;
  std::string message;
  std::string text;
};

// A stream in memory that the reader's stages write to.
class MemoryFile {
 public:
  MemoryFile() : out_(open_memstream(&buf_, &len_)) {}
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile() {
    std::fclose(out_);
    std::free(buf_);
  }
  std::FILE* get() { return out_; }
  std::string Written() {
    std::fflush(out_);
    return std::string(buf_, len_);
  }

 private:
  char* buf_ = nullptr;
  size_t len_ = 0;
  std::FILE* out_;
};

inline Outcome Convert(const std::string& stream, Charset charset = Charset::latin1) {
  MemoryFile out;
  ReportResult r = ConvertReport(std::string_view(stream), out.get(), charset);
  return {r.end, r.message, out.Written()};
}

// Every code advances by advance, the space (32) by space when given.
inline std::string Metrics(int m, int blx, int bly, int trx, int tr_y, int advance = 500,
                           int space = -1) {
  std::string s = "QM " + std::to_string(m) + " " + std::to_string(blx) + " " +
                  std::to_string(bly) + " " + std::to_string(trx) + " " + std::to_string(tr_y) + " ";
  for (int c = 0; c < 256; ++c) {
    if (c % 8 == 0) s += "\n";
    s += std::to_string(c == 32 && space >= 0 ? space : advance) + " 0 ";
  }
  return s + "\n";
}

// An encoding in which every code stands for its own Latin-1 glyph.
inline std::string Latin1(int e) {
  std::string s = "QE " + std::to_string(e) + " 256 ";
  for (int c = 0; c < 256; ++c) s += std::string(c % 16 == 0 ? "\n" : "") + std::to_string(c) + " ";
  return s + "\n";
}

// A font whose space character has code space (256: none).
// unitsPerEm: in hundredths, or none when negative.
inline std::string FontLine(int n, int64_t xx, int64_t xy, int64_t yx, int64_t yy, int e = 1,
                        int m = 1, int space = 32, int64_t unitsPerEm = -1) {
  return "QF " + std::to_string(n) + " " + std::to_string(xx) + " " + std::to_string(xy) + " " +
         std::to_string(yx) + " " + std::to_string(yy) + " " + std::to_string(e) + " " +
         std::to_string(m) + " " + std::to_string(space) + " " +
         (unitsPerEm >= 0 ? std::to_string(unitsPerEm) + " " : "") + "\n";
}

// Numbers as the stream writes them, each followed by a space.
inline std::string Numbers(std::initializer_list<int64_t> numbers) {
  std::string s;
  for (int64_t n : numbers) s += std::to_string(n) + " ";
  return s;
}

// A string directive: its head, the bytes with their length before them,
// and what follows the bytes up to the line's end.
inline std::string WithBytes(const std::string& head, const std::string& bytes,
                             const std::string& tail) {
  return head + std::to_string(bytes.size()) + " " + bytes + " " + tail + "\n";
}

inline std::string Str(int n, int64_t x, int64_t y, const std::string& bytes, int64_t x2,
                       int64_t y2) {
  return WithBytes("QS " + Numbers({n, x, y}), bytes, Numbers({x2, y2}));
}

// A 10-unit upright font on a y-down page: descent (0, 2), ascent (0, -9).
inline const std::string kSetup =
    Metrics(1, 0, -20000, 100000, 90000) + Latin1(1) + FontLine(1, 1000, 0, 0, -1000);

}  // namespace test_streams
