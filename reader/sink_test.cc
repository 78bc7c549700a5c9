// The text sink's lines: passed on as they are, or, holding right-to-left
// script in UTF-8, put in logical order.
#include "reader/sink.h"

#include <gtest/gtest.h>

#include <string>

#include "reader/test_streams.h"

namespace {

using test_streams::MemoryFile;

std::string Sunk(const std::string& bytes, bool utf8) {
  MemoryFile out;
  {
    TextSink sink(out.get(), utf8);
    sink.Write(bytes);
  }
  return out.Written();
}

const std::string kL(kLeftOpen), kJ(kLeftJoinedOpen), kR(kLeftClose);

TEST(TextSink, LinesOfRightToLeftScriptReadInLogicalOrder) {
  struct Case {
    const char* what;
    std::string in, out;
  } cases[] = {
      {"Latin passes", "ab cd\n\f\n", "ab cd\n\f\n"},
      {"visual Hebrew", "\u05dd\u05d5\u05dc\u05e9 x\n", "x \u05e9\u05dc\u05d5\u05dd\n"},
      {"visual, number inside", "\u05d1\u05d0 12 \u05d3\u05d2\n",
       "\u05d2\u05d3 12 \u05d0\u05d1\n"},
      {"mostly Latin: a left-to-right line", "see \u05d1\u05d0 and more\n",
       "see \u05d0\u05d1 and more\n"},
      // Words placed leftward, each left of the one before, and a left-to-
      // right word among them.
      {"placed leftward", "\u05d0\u05d1 " + kL + "12" + kR + " " + kL + "\u05d2\u05d3" + kR + "\n",
       "\u05d1\u05d0 12 \u05d3\u05d2\n"},
      // One that touches the word left of its place goes there without a
      // space: a prefix and its hyphen before a Latin word.
      {"placed leftward, joined", "x \u05d0\u05d1 " + kJ + "-\u05d2" + kR + "\n",
       "\u05d1\u05d0 \u05d2-x\n"},
      {"presentation forms", "\ufef3\ufedf\n", "\u0644\u064a\n"},
      {"an unfinished line at the end", "\u05d1\u05d0", "\u05d0\u05d1"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, Sunk(c.in, true)) << c.what;
  // Latin-1 bytes are never read as UTF-8.
  EXPECT_EQ("\xD7\xA9 x\n", Sunk("\xD7\xA9 x\n", false));
}

// A line too long to hold passes as it is, and memory stays bounded.
TEST(TextSink, LongLinePasses) {
  std::string line(3 << 20, 'a');
  line += "\u05d1\u05d0\n";
  EXPECT_EQ(line, Sunk(line, true));
}

}  // namespace
