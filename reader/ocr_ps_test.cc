// The whole reader, from stream to text.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "reader/test_streams.h"

namespace {

using namespace test_streams;

TEST(Reader, FatalMessages) {
  const std::string defined = Metrics(1, 0, 0, 1, 1) + Latin1(1);
  struct Case {
    std::string stream, message;
  } cases[] = {
      {"QM -1 ", "negative metric number"},
      {"QE -1 300 ", "negative encoding number"},
      {"QE 1 257 ", "too many glyph indexes"},
      {defined + "QF -1 ", "negative font number"},
      {defined + "QF 1 0 0 0 0 1 1 257 ", "bad space code"},
      {defined + "QF 1 0 0 0 0 1 1 -1 ", "bad space code"},
      {"QF 1 0 0 0 0 1 1 32 ", "undefined encoding number"},
      {Latin1(1) + "QF 1 0 0 0 0 1 2 32 ", "undefined metric number"},
      {defined + "QF 1 0 0 0 0 1000 1 32 ", "undefined encoding number"},
      {defined + "QF 1 0 0 0 0 -3 1 32 ", "undefined encoding number"},
      {kSetup + "QS 2 0 0 1 a 0 0 \n", "undefined font number"},
      {kSetup + "QS -2 0 0 1 a 0 0 \n", "undefined font number"},
      {kSetup + "QS 1 0 0 2\na 0 0 \n", "expected space in string directive"},
      {"QE 1 1 1180 \n" + Metrics(1, 0, 0, 1, 1) + FontLine(1, 0, 0, 0, 0) + Str(1, 0, 0, std::string(1, '\0'), 0, 0),
       "unknown glyph index"},
      // The reader's own entries for raw codes and for characters given by QU.
      {"QE 1 1 16777216 \n" + Metrics(1, 0, 0, 1, 1) + FontLine(1, 0, 0, 0, 0) + Str(1, 0, 0, std::string(1, '\0'), 0, 0),
       "unknown glyph index"},
      {"QE 2 1 32 \nQU 2 1 0 1 945 \nQE 1 1 33554432 \n" + Metrics(1, 0, 0, 1, 1) +
           FontLine(1, 0, 0, 0, 0) + Str(1, 0, 0, std::string(1, '\0'), 0, 0),
       "unknown glyph index"},
      {"QM x", "number expected"},
      {"QM - 1", "number expected"},
      {"QM 2147483648 ", "number too large"},
      {"QM 99999999999999999999 ", "number too large"},
      {"QE 1 -2147483649 ", "number too large"},
      {"QE 2000000000 0 \n", "number too large"},
      {defined + "QF 4194305 0 0 0 0 1 1 32 ", "number too large"},  // a table that large is not worth its memory
      // Positions and sizes reach 2^50 hundredths, the prelude's clamp, and no further.
      {kSetup + Str(1, 1125899906842625, 0, "a", 0, 0), "number too large"},
      {kSetup + Str(1, 0, 0, "a", 0, -1125899906842626), "number too large"},
      {Metrics(1, 0, 0, 1, 1) + Latin1(1) + FontLine(1, 0, 0, 0, 1125899906842625),
       "number too large"},
      {kSetup + "QS 1 0 0 4294967297 ", "number too large"},  // lengths stay 32-bit
      {"QU 1 1 65 1 66 ", "undefined encoding number"},
      {Latin1(1) + "QU 2 1 65 1 66 ", "undefined encoding number"},
      {Latin1(1) + "QU 1 257 ", "too many glyph indexes"},
      {Latin1(1) + "QU 1 -1 ", "too many glyph indexes"},
      {Latin1(1) + "QU 1 1 256 1 66 ", "bad character entry"},
      {Latin1(1) + "QU 1 1 -1 1 66 ", "bad character entry"},
      {Latin1(1) + "QU 1 1 65 0 ", "bad character entry"},
      {Latin1(1) + "QU 1 1 65 9 1 1 1 1 1 1 1 1 1 ", "bad character entry"},
      {Latin1(1) + "QU 1 1 65 1 0 ", "bad character entry"},
      {Latin1(1) + "QU 1 1 65 1 1114112 ", "bad character entry"},
      {Latin1(1) + "QU 1 1 65 1 55296 ", "bad character entry"},
  };
  for (const auto& c : cases) {
    Outcome o = Convert(c.stream);
    EXPECT_EQ(StreamEnd::malformed, o.end) << c.stream;
    EXPECT_EQ("malformed report from the interpreter: " + c.message, o.message) << c.stream;
  }
}

TEST(Reader, EndOfFileInsideADirectiveIsTruncation) {
  const char* cases[] = {
      "QM 1 ", "QE 1 3 5 6", "QF 1 0 0", "QS", "QS 1 0 0 5 ab", "QS 1 0 0 1", "QS 1 0 0 1 a 0",
  };
  for (const char* tail : cases) {
    Outcome o = Convert(kSetup + tail);
    EXPECT_EQ(StreamEnd::truncated, o.end) << tail;
    EXPECT_EQ("", o.text) << tail;
  }
}

// QU gives codes of an encoding by their characters; a stream without it
// reads as before.
TEST(Reader, UnicodeEntries) {
  const std::string named = Metrics(1, 0, -20000, 100000, 90000) + "QE 1 3 97 9999 9999 \n" +
                            "QU 1 2 \n1 1 1055 \n2 3 102 102 105 \n" + FontLine(1, 1000, 0, 0, -1000);
  const std::string s =
      named + Str(1, 10000, 20000, std::string("a\001\002", 3), 13000, 20000) + "QP\n";
  EXPECT_EQ("a\u041Fffi\n\f\n", Convert(s, Charset::utf8).text);
  EXPECT_EQ("a#ffi\n\f\n", Convert(s).text);

  // Truncated inside.
  EXPECT_EQ(StreamEnd::truncated, Convert("QE 1 0 \nQU 1 2 65 1 66 ").end);

  // An encoding that names no letters reads its codes as Latin-1, until a
  // QU says what its letters are; then its other unknown names are unknown.
  const std::string raw = Metrics(1, 0, -20000, 100000, 90000) + "QE 1 0 \n";
  const std::string font = FontLine(1, 1000, 0, 0, -1000);
  const std::string text = Str(1, 10000, 20000, "ab", 12000, 20000) + "QP\n";
  EXPECT_EQ("ab\n\f\n", Convert(raw + font + text).text);
  EXPECT_EQ("\u03B1#\n\f\n", Convert(raw + "QU 1 1 97 1 945 \n" + font + text, Charset::utf8).text);
  // A QU that names no letter leaves the codes as they were.
  EXPECT_EQ("ab\n\f\n", Convert(raw + "QU 1 1 200 1 945 \n" + font + text, Charset::utf8).text);
}

TEST(Reader, ReintroducedEncodingChangesFontsThatNameIt) {
  std::string s = kSetup + Str(1, 10000, 10000, "a", 10500, 10000) + "QP\n";
  s += "QE 1 1 66 \n" + Str(1, 10000, 10000, std::string(1, '\0'), 10500, 10000) + "QP\n";
  EXPECT_EQ("a\n\f\nB\n\f\n", Convert(s).text);
}

// Hand-recorded streams and their exact text.
TEST(Golden, RecordedStreams) {
  for (const char* name : {"assembly", "pages", "unicode"}) {
    std::string base = std::string(DATA_DIR) + "/streams/" + name;
    std::ifstream qs(base + ".qs", std::ios::binary), txt(base + ".txt", std::ios::binary);
    ASSERT_TRUE(qs && txt) << base;
    std::stringstream a, b;
    a << qs.rdbuf();
    b << txt.rdbuf();
    Outcome o = Convert(a.str());
    EXPECT_EQ(StreamEnd::complete, o.end) << name;
    EXPECT_EQ(b.str(), o.text) << name;
  }
}
// Pages asked for: the others are dropped, every page is counted, and the
// reader stops once the last one asked for has ended. The stream has two
// pages of text, a third with none, and text after its last page end,
// which is on a fourth page that never ended.
TEST(Reader, PagesAskedFor) {
  const std::string s = kSetup + Str(1, 10000, 20000, "one", 11500, 20000) + "QP\n" +
                        Str(1, 10000, 20000, "two", 11500, 20000) + "QC\n" + "QP\n" +
                        Str(1, 10000, 20000, "four", 12000, 20000);
  struct Case {
    int first, last;
    const char* text;
    int pages;
    bool reached;
  } cases[] = {
      {1, 0, "one\n\f\ntwo\n\f\n\f\nfour\n", 3, false},
      {2, 0, "two\n\f\n\f\nfour\n", 3, false},
      {2, 2, "two\n\f\n", 2, true},                     // first and last the same
      {3, 3, "\f\n", 3, true},                           // a page painted with no text
      {1, 3, "one\n\f\ntwo\n\f\n\f\n", 3, true},        // the text after it unread
      {2, 9, "two\n\f\n\f\nfour\n", 3, false},           // the last past the end
      {4, 0, "four\n", 3, false},                         // the text after the last page end
      {4, 4, "four\n", 3, false},
      {5, 0, "", 3, false},                                // the first past the end
      {3, 2, "", 2, true},
  };
  for (const auto& c : cases) {
    MemoryFile out;
    ReportResult r = ConvertReport(std::string_view(s), out.get(),
                                   ConvertOptions{.firstPage = c.first, .lastPage = c.last});
    const std::string what = std::to_string(c.first) + " to " + std::to_string(c.last);
    EXPECT_EQ(StreamEnd::complete, r.end) << what;
    EXPECT_EQ(c.text, out.Written()) << what;
    EXPECT_EQ(c.pages, r.pages) << what;
    EXPECT_EQ(c.reached, r.lastPageReached) << what;
    // Whether a word was written, of the pages asked for.
    EXPECT_EQ(std::string(c.text).find_first_not_of("\f\n") != std::string::npos, r.wroteText)
        << what;
  }
  // Nothing after the last page asked for is read, not even a directive
  // that breaks the format; before it, pages are counted up to the break.
  const std::string broken = kSetup + "QP\nQP\nQM x";
  MemoryFile two;
  ReportResult r = ConvertReport(std::string_view(broken), two.get(),
                                 ConvertOptions{.lastPage = 2});
  EXPECT_EQ(StreamEnd::complete, r.end);
  EXPECT_TRUE(r.lastPageReached);
  EXPECT_EQ("\f\n\f\n", two.Written());
  MemoryFile out;
  r = ConvertReport(std::string_view(broken), out.get(), ConvertOptions{.firstPage = 2});
  EXPECT_EQ(StreamEnd::malformed, r.end);
  EXPECT_EQ(2, r.pages);
  EXPECT_EQ("\f\n", out.Written());
  // In layout mode and in UTF-8 alike.
  MemoryFile grid;
  r = ConvertReport(std::string_view(s), grid.get(),
                    ConvertOptions{.charset = Charset::utf8, .layout = true, .firstPage = 2,
                                   .lastPage = 2});
  EXPECT_EQ("two\n\f\n", grid.Written());
}

// copypage shows the page as showpage does: its text once, and the stream
// goes on.
TEST(Reader, CopypageEndsAPage) {
  std::string s = kSetup + Str(1, 10000, 20000, "ab", 11000, 20000) + "QC\n" +
                  Str(1, 10000, 20000, "cd", 11000, 20000) + "QP\n";
  Outcome o = Convert(s);
  EXPECT_EQ(StreamEnd::complete, o.end);
  EXPECT_EQ("ab\n\f\ncd\n\f\n", o.text);
}

// A string longer than the parser holds at once comes in pieces: its text
// is whole, on a line of its own, and the words around it keep theirs.
TEST(Reader, LongStringsAreWrittenInPieces) {
  const std::string longBytes(200000, 'q');
  std::string s = kSetup + Str(1, 10000, 20000, "ab", 11000, 20000) +
                  Str(1, 11000, 20000, longBytes, 50000, 20000) +
                  Str(1, 51000, 20000, "cd", 52000, 20000) + "QP\n";
  for (Charset cs : {Charset::latin1, Charset::utf8}) {
    Outcome o = Convert(s, cs);
    EXPECT_EQ(StreamEnd::complete, o.end);
    EXPECT_EQ("ab\n" + longBytes + " cd\n\f\n", o.text);
  }
  // Cut inside the string.
  EXPECT_EQ(StreamEnd::truncated, Convert(kSetup + "QS 1 0 0 200000 " + longBytes.substr(0, 150000)).end);
}

long PeakKilobytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// One 16 MB string whose every code means eight emoji: 512 MB of text,
// which the reader writes out as it goes instead of holding it.
TEST(Reader, MemoryStaysBoundedForAHugeString) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's own memory would be measured";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the sanitizer's own memory would be measured";
#endif
#endif
  std::string qu = "QU 1 256 ";
  for (int c = 0; c < 256; ++c) {
    qu += std::to_string(c) + " 8 ";
    for (int k = 0; k < 8; ++k) qu += std::to_string(0x1F600 + k) + " ";
  }
  std::string stream = Metrics(1, 0, -20000, 100000, 90000) + "QE 1 0 \n" + qu + "\n" +
                       FontLine(1, 1000, 0, 0, -1000, 1, 1, 256) + "QS 1 0 0 16000000 ";
  stream.append(16000000, 'a');
  stream += " 100 0 \nQP\n";
  std::FILE* sink = std::fopen("/dev/null", "w");
  const long before = PeakKilobytes();
  ReportResult r = ConvertReport(std::string_view(stream), sink, Charset::utf8);
  std::fclose(sink);
  EXPECT_EQ(StreamEnd::complete, r.end) << r.message;
  EXPECT_LT(PeakKilobytes() - before, 100 * 1024);
}
}  // namespace
