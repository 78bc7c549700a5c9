// The text sink's lines: passed on as they are, or, holding right-to-left
// script in UTF-8, put in logical order.
#include "reader/sink.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "reader/test_streams.h"

namespace {

using test_streams::MemoryFile;

constexpr Separator N = Separator::none, S = Separator::space, L = Separator::newline;

// A word as the page stage gives it, and one placed leftward.
Word W(std::string_view text, Separator s = S) { return {.text = text, .separator = s}; }
Word Left(std::string_view text, Separator s = S) {
  return {.text = text, .separator = s, .leftward = true};
}
Word Joined(std::string_view text, Separator s = S) {
  return {.text = text, .separator = s, .leftward = true, .joinedLeft = true};
}

// The words on one line, which ends unless it is left open.
enum class Line { ended, open };
std::string Sunk(const std::vector<Word>& words, Charset charset = Charset::utf8,
                 Line line = Line::ended) {
  MemoryFile out;
  {
    TextSink sink(out.get(), charset);
    for (const Word& w : words) sink.Put(w);
    if (line == Line::ended) sink.NewLine();
  }
  return out.Written();
}

TEST(TextSink, LinesOfRightToLeftScriptReadInLogicalOrder) {
  struct Case {
    const char* what;
    std::vector<Word> in;
    std::string out;
  } cases[] = {
      {"Latin passes", {W("ab", N), W("cd")}, "ab cd\n"},
      {"visual Hebrew", {W("\u05dd\u05d5\u05dc\u05e9", N), W("x")},
       "x \u05e9\u05dc\u05d5\u05dd\n"},
      {"visual, number inside", {W("\u05d1\u05d0", N), W("12"), W("\u05d3\u05d2")},
       "\u05d2\u05d3 12 \u05d0\u05d1\n"},
      {"mostly Latin: a left-to-right line",
       {W("see", N), W("\u05d1\u05d0"), W("and"), W("more")}, "see \u05d0\u05d1 and more\n"},
      // Words placed leftward, each left of the one before, and a left-to-
      // right word among them.
      {"placed leftward", {W("\u05d0\u05d1", N), Left("12"), Left("\u05d2\u05d3")},
       "\u05d1\u05d0 12 \u05d3\u05d2\n"},
      // One that touches the word left of its place goes there without a
      // space: a prefix and its hyphen before a Latin word.
      {"placed leftward, joined", {W("x", N), W("\u05d0\u05d1"), Joined("-\u05d2")},
       "\u05d1\u05d0 \u05d2-x\n"},
      // A word placed as usual ends the run: the next one placed leftward
      // goes left of it.
      {"two runs", {W("\u05d0", N), Left("\u05d1"), W("\u05d2"), Left("\u05d3")},
       "\u05d2 \u05d3 \u05d0 \u05d1\n"},
      {"a leftward word first on its line", {Left("\u05d0", N), Left("\u05d1")},
       "\u05d0 \u05d1\n"},
      {"after a line break", {W("ab", N), Left("\u05d0", L), Left("\u05d1")},
       "ab\n\u05d0 \u05d1\n"},
      {"presentation forms", {W("\ufef3\ufedf", N)}, "\u0644\u064a\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, Sunk(c.in)) << c.what;
  // An unfinished line at the end.
  EXPECT_EQ("\u05d0\u05d1", Sunk({W("\u05d1\u05d0", N)}, Charset::utf8, Line::open));
  // Latin-1 bytes are never read as UTF-8, and Latin-1 keeps the order of
  // painting.
  EXPECT_EQ("\xD7\xA9 x\n", Sunk({W("\xD7\xA9", N), W("x")}, Charset::latin1));
  EXPECT_EQ("ab\n\f\n", [] {
    MemoryFile out;
    {
      TextSink sink(out.get());
      sink.Put(W("ab", N));
      sink.NewLine();
      sink.EndPage();
    }
    return out.Written();
  }());
}

// Where each word placed leftward goes, seen in a line without right-to-
// left script, which the sink writes in visual order as it holds it.
TEST(TextSink, LeftwardWordsInVisualOrder) {
  struct Case {
    const char* what;
    std::vector<Word> in;
    std::string out;
  } cases[] = {
      {"a run, a word as usual, another run",
       {W("a", N), Left("b"), Left("c"), W("d"), Left("e"), Left("f")}, "c b a f e d\n"},
      {"a run after a word written on: right of the run before",
       {W("a", N), Left("b"), W("x", N), Left("c"), Left("d")}, "b d c ax\n"},
      {"joined", {W("a", N), W("b"), Joined("c")}, "ac b\n"},
      {"joined in a run", {W("a", N), W("b"), Left("c"), Joined("d"), Left("e")}, "ae d c b\n"},
      {"joined after a run", {W("a", N), Left("b"), W("x", N), Joined("c")}, "bc ax\n"},
      {"first on its line, joined", {Joined("a", N), Left("b")}, "b a\n"},
      {"words with spaces of their own", {W("a b", N), Left("c d"), W("e f"), Left("g")},
       "a c d b e g f\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, Sunk(c.in)) << c.what;
  // A long run, each word left of the one before.
  std::vector<std::string> texts;
  for (int i = 0; i < 20000; ++i) texts.push_back(std::string("w").append(std::to_string(i)));
  std::vector<Word> words = {W(texts[0], N)};
  for (size_t i = 1; i < texts.size(); ++i) words.push_back(Left(texts[i]));
  // Read from the last word back to the first.
  std::string want;
  for (size_t i = texts.size() - 1; i > 0; --i) want += texts[i] + " ";
  want += texts[0];
  EXPECT_EQ(want + "\n", Sunk(words));
}

// A line too long to hold passes as it is, and memory stays bounded.
// Words placed leftward there still go left of the words they were placed
// against, and nothing but their text reaches the output.
TEST(TextSink, LongLinePasses) {
  const std::string a(3 << 20, 'a');
  EXPECT_EQ(a + " \u05d1\u05d0\n", Sunk({W(a, N), W("\u05d1\u05d0")}));
  // Words placed leftward past the bound, each left of the one before:
  // placed against a word that began in what was written out, the first of
  // them goes on after that word.
  const std::string piece(1 << 16, 'b');
  std::vector<Word> words = {W("x", N)};
  std::string passed = "x";
  for (int i = 0; i < 20; ++i) {
    words.push_back(W(piece, N));
    passed += piece;
  }
  std::string leftward;
  for (int i = 0; i < 1000; ++i) {
    words.push_back(Left("\u05d0\u05d1"));
    leftward += "\u05d0\u05d1 ";
  }
  words.push_back(W("\u05d2"));
  EXPECT_EQ(passed + " " + leftward + "\u05d2\n", Sunk(words));
  // Later in so long a line, they go left of the line's last word.
  words = {W("x", N)};
  passed = "x";
  for (int i = 0; i < 20; ++i) {
    words.push_back(W(piece));
    if (i < 19) passed += " " + piece;
  }
  words.insert(words.end(), {Left("\u05d0"), Left("\u05d1")});
  EXPECT_EQ(passed + " \u05d1 \u05d0 " + piece + "\n", Sunk(words));
}

}  // namespace
