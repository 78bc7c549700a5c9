// The stream parser, on streams in memory.
#include "reader/stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader/test_streams.h"

namespace {

using namespace test_streams;

std::vector<Directive> Kinds(const std::string& stream) {
  StreamParser parser(stream);
  std::vector<Directive> kinds;
  for (Directive d; (d = parser.Next()) != Directive::end;) kinds.push_back(d);
  return kinds;
}

TEST(StreamParser, SkipsEverythingButDirectives) {
  const char* cases[] = {
      "", "no directive here\n", "trailing Q", "QZ\nQX\nQ\n",
      "Error: /undefined in foo\nOperand stack:\n",
      "QQM -1 ",  // the second Q is taken as the directive letter
  };
  for (const char* stream : cases) EXPECT_TRUE(Kinds(stream).empty()) << stream;
}

TEST(StreamParser, PageEndsAreQPAndQC) {
  EXPECT_EQ((std::vector<Directive>{Directive::page, Directive::page}), Kinds("QP\nQZ\nQC\n"));
}

TEST(StreamParser, Records) {
  const std::string s = Metrics(3, -100, -200, 300, 400, 250) + "QE 2 3 65 9999 1180 \n" +
                        "QU 2 1 \n1 2 102 105 \n" + FontLine(7, 1000, 0, 0, -1000, 2, 3, 256) +
                        Str(7, 150, -250, "a Q\nb", 175, -250);
  StreamParser p(s);
  ASSERT_EQ(Directive::metrics, p.Next());
  EXPECT_EQ(3, p.metrics().number);
  EXPECT_EQ((std::array<double, 4>{-1, -2, 3, 4}), p.metrics().bbox);
  EXPECT_EQ(2.5, p.metrics().widths[255].x);
  ASSERT_EQ(Directive::encoding, p.Next());
  EXPECT_EQ(2, p.encoding().number);
  EXPECT_EQ(65, p.encoding().glyphs[0]);
  EXPECT_EQ(9999, p.encoding().glyphs[1]);
  EXPECT_EQ(-1, p.encoding().glyphs[2]);  // not the stream's to give
  EXPECT_EQ(9999, p.encoding().glyphs[3]);  // past the count
  ASSERT_EQ(Directive::unicodes, p.Next());
  EXPECT_EQ(2, p.unicodes().encoding);
  ASSERT_EQ(1, p.unicodes().count);
  EXPECT_EQ(1, p.unicodes().entries[0].code);
  ASSERT_EQ(2, p.unicodes().entries[0].count);
  EXPECT_EQ(U'i', p.unicodes().entries[0].characters[1]);
  ASSERT_EQ(Directive::font, p.Next());
  EXPECT_EQ(7, p.font().number);
  EXPECT_EQ(10, p.font().xUnit.x);
  EXPECT_EQ(-10, p.font().yUnit.y);
  EXPECT_EQ(2, p.font().encoding);
  EXPECT_EQ(3, p.font().metrics);
  EXPECT_EQ(256, p.font().spaceCode);
  ASSERT_EQ(Directive::string, p.Next());
  const StringDirective& str = p.string();
  EXPECT_EQ(7, str.font);
  EXPECT_EQ(1.5, str.start.x);
  EXPECT_EQ(-2.5, str.start.y);
  EXPECT_EQ("a Q\nb", str.bytes);  // counted, not parsed
  EXPECT_EQ(1.75, str.end.x);
  EXPECT_TRUE(str.first && str.last);
  EXPECT_EQ(Directive::end, p.Next());
}

// A string longer than a piece comes in pieces; only the last has the end.
TEST(StreamParser, LongStringsComeInPieces) {
  const size_t piece = StreamParser::kStringPiece;
  const std::string bytes(2 * piece + 5, 'x');
  const std::string s = Str(1, 0, 0, bytes, 100, 0) + "QP\n";
  StreamParser p(s);
  std::string got;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Directive::string, p.Next());
    EXPECT_EQ(i == 0, p.string().first);
    EXPECT_EQ(i == 2, p.string().last);
    EXPECT_LE(p.string().bytes.size(), piece);
    got += p.string().bytes;
  }
  EXPECT_EQ(bytes, got);
  EXPECT_EQ(1, p.string().end.x);
  EXPECT_EQ(Directive::page, p.Next());
}

// An end marked "!" is where painting failed; an end of the line is none.
TEST(StreamParser, FailedStringsAreMarked) {
  StreamParser p{std::string_view("QS 1 0 0 1 a 5 6 ! \nQS 1 0 0 1 b 7 8\nQS 1 0 0 1 c 9 9 ")};
  for (bool failed : {true, false, false}) {
    ASSERT_EQ(Directive::string, p.Next());
    EXPECT_EQ(failed, p.string().failed) << p.string().bytes;
  }
}

// QW: a whole string, with the spacing of its spaces and its start in
// ten-thousandths; a QS after it has no spacing.
TEST(StreamParser, SpacedStringsHaveTheSpacingOfTheirSpaces) {
  StreamParser p{
      std::string_view("QW 2 12345 -6 10005 200 3 a b 300 200 \nQS 2 0 0 1 c 1 0 \n")};
  ASSERT_EQ(Directive::string, p.Next());
  EXPECT_EQ(2, p.string().font);
  EXPECT_EQ(1.2345, p.string().spaceExtra.x);
  EXPECT_EQ(-0.0006, p.string().spaceExtra.y);
  EXPECT_EQ(1.0005, p.string().start.x);
  EXPECT_EQ("a b", p.string().bytes);
  EXPECT_EQ(3, p.string().end.x);
  ASSERT_EQ(Directive::string, p.Next());
  EXPECT_EQ(0, p.string().spaceExtra.x);
}

// QD: the start and each displacement in ten-thousandths, the end in
// hundredths; more characters than one QD may hold stop the stream.
TEST(StreamParser, PlacedCallsHaveTheirDisplacements) {
  StreamParser p{std::string_view("QD 3 1000000 -5 2 a  12345 0 -1 2 700 800 ! \n")};
  ASSERT_EQ(Directive::placed, p.Next());
  const PlacedDirective& d = p.placed();
  EXPECT_EQ(3, d.font);
  EXPECT_EQ(100, d.start.x);
  EXPECT_EQ(-0.0005, d.start.y);
  EXPECT_EQ("a ", d.bytes);
  ASSERT_EQ(2u, d.moves.size());
  EXPECT_EQ(1.2345, d.moves[0].x);
  EXPECT_EQ(-0.0001, d.moves[1].x);
  EXPECT_EQ(7, d.end.x);
  EXPECT_TRUE(d.failed);
  EXPECT_EQ(Directive::end, p.Next());
  StreamParser tooLong{std::string_view("QD 1 0 0 65537 ")};
  try {
    tooLong.Next();
    ADD_FAILURE() << "a QD too long was read";
  } catch (const MalformedReport& m) {
    EXPECT_STREQ("placed string too long", m.what);
  }
}

// QR: a QD whose displacements come last first, with its end only where
// painting failed; one given up at a "?" (the "?" after any of its
// displacements) is passed over to its line end.
TEST(StreamParser, PlacedCallsLastFirstAndGivenUp) {
  StreamParser p{std::string_view(
      "QR 3 10000 0 3 abc 30000 3 20000 2 10000 1 \nQR 3 0 0 1 a 1 0 700 -800 ! \n"
      "QR 3 0 0 2 ab 20000 0 ? \nQR 3 0 0 2 ab ?\nQD 3 0 0 1 a 1 2 3 4 \n")};
  ASSERT_EQ(Directive::placed, p.Next());
  const PlacedDirective& d = p.placed();
  EXPECT_EQ("abc", d.bytes);
  ASSERT_EQ(3u, d.moves.size());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(i + 1, d.moves[i].x) << i;
    EXPECT_EQ((i + 1) / 10000.0, d.moves[i].y) << i;
  }
  EXPECT_FALSE(d.failed);
  ASSERT_EQ(Directive::placed, p.Next());
  EXPECT_EQ(-8, d.end.y);
  EXPECT_TRUE(d.failed);
  ASSERT_EQ(Directive::placed, p.Next());
  EXPECT_EQ("a", p.placed().bytes);
  EXPECT_EQ(Directive::end, p.Next());
  StreamParser cut{std::string_view("QR 1 0 0 2 ab 1 0 ? 5")};
  EXPECT_THROW(cut.Next(), Truncated);
  StreamParser unmarked{std::string_view("QR 1 0 0 1 a 1 0 2 3 \n")};
  EXPECT_THROW(unmarked.Next(), MalformedReport);
}

TEST(StreamParser, EndOfFileInsideADirectiveIsTruncation) {
  const char* cases[] = {
      "QM 1 ", "QE 1 3 5 6", "QF 1 0 0", "QS", "QS 1 0 0 5 ab", "QS 1 0 0 1", "QS 1 0 0 1 a 0", "QD 1 0 0 2 ab 1 0",
  };
  for (const char* s : cases) {
    StreamParser p{std::string_view(s)};
    EXPECT_THROW(p.Next(), Truncated) << s;
  }
}

}  // namespace
