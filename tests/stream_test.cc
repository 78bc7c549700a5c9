// The character-reporting prelude, run by the real interpreter with the
// converter's response file, checked on the raw report stream it writes:
// its byte layout, its numbering, where strings are cut, and what the job
// may still do once the prelude has run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "tests/run.h"

namespace {

struct Directive {
  char letter = 0;            // M, E, U, F, S, D, P, Z or C; QR reads as QD
  std::vector<long> numbers;  // every number in order; for QS and QD with x' y'
  std::string bytes;          // the string of a QS, the name of a QF
  bool failed = false;        // a QS whose end is marked "!"
  long extra[2] = {0, 0};     // QW's spacing of its spaces, in ten-thousandths; QW reads as QS
  long fine[2] = {0, 0};      // QW's and QA's start, in ten-thousandths
  // QA's spacing after every character (x y), after each of code c (x y),
  // and c, in ten-thousandths but c; QA reads as QS too.
  bool spaced = false;
  long spacing[5] = {0, 0, 0, 0, 0};
  int lines = 0;              // lines the directive takes
};

// The end of a QR, which has none unless painting failed.
constexpr long kNoEnd = -999999999;

struct Stream {
  std::vector<Directive> directives;
  std::string other;                  // lines that are no directive
  std::vector<std::string> problems;  // breaches of the stream's layout
  // QG's numbers: metrics, reach up, reach down; apart from the
  // directives, which the tests count by letter.
  std::vector<std::vector<long>> reaches;
};

// One number: optional minus, digits without a leading zero, one space.
bool ReadNumber(const std::string& s, size_t& pos, long& value) {
  size_t start = pos;
  if (pos < s.size() && s[pos] == '-') ++pos;
  size_t digits = pos;
  while (pos < s.size() && isdigit(static_cast<unsigned char>(s[pos]))) ++pos;
  if (pos == digits || (s[digits] == '0' && pos - digits > 1) || pos >= s.size() ||
      s[pos] != ' ')
    return false;
  value = std::stol(s.substr(start, pos - start));
  ++pos;
  return true;
}

// Numbers up to and including the line end.
bool ReadLine(const std::string& s, size_t& pos, std::vector<long>& out) {
  while (pos < s.size() && s[pos] != '\n') {
    long v;
    if (!ReadNumber(s, pos, v)) return false;
    out.push_back(v);
  }
  if (pos >= s.size()) return false;
  ++pos;
  return true;
}

Stream Parse(const std::string& s) {
  Stream r;
  size_t pos = 0;
  auto problem = [&](const std::string& what) {
    r.problems.push_back(what + " at byte " + std::to_string(pos) + ": " +
                         s.substr(pos, 40));
  };
  while (pos < s.size()) {
    if (s[pos] != 'Q' || pos + 1 >= s.size() || !strchr("MEUFSWADRPZCNG", s[pos + 1])) {
      size_t end = s.find('\n', pos);
      end = end == std::string::npos ? s.size() : end + 1;
      r.other += s.substr(pos, end - pos);
      pos = end;
      continue;
    }
    Directive d;
    d.letter = s[pos + 1];
    d.lines = 1;
    pos += 2;
    if (d.letter == 'G') {
      std::vector<long> numbers;
      if (pos >= s.size() || s[pos] != ' ' || !ReadLine(s, ++pos, numbers) || numbers.size() != 3 ||
          numbers[1] <= 0 || numbers[2] >= 0)
        problem("bad QG line");
      r.reaches.push_back(numbers);
      continue;
    }
    const bool spaced = d.letter == 'W' || d.letter == 'A';
    d.spaced = d.letter == 'A';
    if (spaced) d.letter = 'S';
    // QR is a QD with its displacements last first.
    const bool lastFirst = d.letter == 'R';
    if (lastFirst) d.letter = 'D';
    if (strchr("PZCN", d.letter)) {
      // A page shown gives the page's size.
      if (strchr("PC", d.letter) && pos < s.size() && s[pos] == ' ') {
        ++pos;
        if (!ReadLine(s, pos, d.numbers) || d.numbers.size() != 2)
          problem("bad page size after Q" + std::string(1, d.letter));
      } else if (pos >= s.size() || s[pos] != '\n') {
        problem("no line end after Q" + std::string(1, d.letter));
      } else {
        ++pos;
      }
      r.directives.push_back(d);
      continue;
    }
    if (pos >= s.size() || s[pos] != ' ') {
      problem("no space after the directive letters");
      break;
    }
    ++pos;
    if (d.letter == 'S' || d.letter == 'D') {
      long v;
      for (int i = 0; i < 4; ++i) {
        if (!ReadNumber(s, pos, v)) break;
        d.numbers.push_back(v);
        if (i == 0 && d.spaced &&
            !std::all_of(std::begin(d.spacing), std::end(d.spacing),
                         [&](long& n) { return ReadNumber(s, pos, n); }))
          break;
        if (i == 0 && spaced && !d.spaced &&
            !(ReadNumber(s, pos, d.extra[0]) && ReadNumber(s, pos, d.extra[1])))
          break;
      }
      // QW's start is in ten-thousandths: kept in d.fine, and in hundredths,
      // rounded half up, as QS has it.
      if (spaced && d.numbers.size() == 4)
        for (int i : {1, 2}) {
          d.fine[i - 1] = d.numbers[i];
          d.numbers[i] = static_cast<long>(std::floor(static_cast<double>(d.numbers[i]) / 100 + 0.5));
        }
      if (d.numbers.size() != 4 || v < 1 || pos + v >= s.size()) {
        problem("bad QS head");
        break;
      }
      d.bytes = s.substr(pos, v);
      pos += v;
      if (s[pos] != ' ') {
        problem("no space after the QS bytes");
        break;
      }
      ++pos;
      const long moves = d.letter == 'D' ? 2 * d.numbers[3] : 0;
      for (long i = 0; i < moves + 2 && ReadNumber(s, pos, v); ++i) d.numbers.push_back(v);
      // A QR given up at its "?" reports nothing.
      if (lastFirst && s.compare(pos, 2, "?\n") == 0 &&
          d.numbers.size() < 4 + static_cast<size_t>(moves) && d.numbers.size() % 2 == 0) {
        pos += 2;
        continue;
      }
      // Its end, which it gives only where painting failed, is left out.
      if (lastFirst && d.numbers.size() == 4 + static_cast<size_t>(moves) &&
          s.compare(pos, 1, "\n") == 0)
        d.numbers.insert(d.numbers.end(), {kNoEnd, kNoEnd});
      if (lastFirst && d.numbers.size() == 6 + static_cast<size_t>(moves))
        for (long i = 0, j = moves - 2; i < j; i += 2, j -= 2) {
          std::swap(d.numbers[4 + i], d.numbers[4 + j]);
          std::swap(d.numbers[5 + i], d.numbers[5 + j]);
        }
      if (s.compare(pos, 2, "! ") == 0) {
        d.failed = true;
        pos += 2;
      }
    }
    if (d.letter == 'F') {
      // Nine numbers, then the font's name: its length and its bytes.
      long v = 0;
      for (int i = 0; i < 10 && ReadNumber(s, pos, v); ++i) d.numbers.push_back(v);
      if (d.numbers.size() != 10 || v < 0 || pos + v >= s.size() || s[pos + v] != '\n') {
        problem("bad QF line");
        break;
      }
      d.bytes = s.substr(pos, v);
      d.numbers.pop_back();
      pos += v + 1;
      r.directives.push_back(d);
      continue;
    }
    if (!ReadLine(s, pos, d.numbers) || (d.letter == 'S' && d.numbers.size() != 6) ||
        (d.letter == 'D' && d.numbers.size() != 6 + 2 * static_cast<size_t>(d.numbers[3]))) {
      problem("bad directive line");
      break;
    }
    if (d.letter == 'M' || d.letter == 'E' || d.letter == 'U') {
      while (pos < s.size() && (isdigit(static_cast<unsigned char>(s[pos])) || s[pos] == '-')) {
        if (!ReadLine(s, pos, d.numbers)) {
          problem("bad body line");
          break;
        }
        ++d.lines;
      }
    }
    r.directives.push_back(d);
  }
  return r;
}

std::vector<Directive> Only(const Stream& s, char letter) {
  std::vector<Directive> r;
  for (auto& d : s.directives)
    if (d.letter == letter) r.push_back(d);
  return r;
}

// The bytes of each QS and QD, in order.
std::vector<std::string> Pieces(const Stream& s) {
  std::vector<std::string> r;
  for (auto& d : s.directives)
    if (d.letter == 'S' || d.letter == 'D') r.push_back(d.bytes);
  return r;
}

std::string Letters(const Stream& s) {
  std::string r;
  for (auto& d : s.directives) r += d.letter;
  return r;
}

struct Job {
  RunResult run;
  Stream stream;
};

struct JobOptions {
  std::vector<std::string> preludes;  // after the character-reporting one
  std::vector<std::string> before;    // options ahead of it
  std::vector<std::pair<std::string, std::string>> env;
  bool fromStdin = false;
};

class Prelude : public testing::Test {
 protected:
  void SetUp() override { dir = MakeTempDir(); }
  void TearDown() override { RemoveTree(dir); }

  // Runs the document as the converter runs a job, with the response file
  // of the source tree: the stream on descriptor 3, standard output to
  // /dev/null.
  Job Gs(const std::string& doc, const JobOptions& o = {}) {
    std::vector<std::string> argv = {"sh", "-c", "exec \"$@\" 3>&1 >/dev/null", "sh", "gs",
                                     "@" GS_RESPONSE_DIR "/quillon.gs"};
    argv.insert(argv.end(), o.before.begin(), o.before.end());
    argv.push_back(OCR_PRELUDE);
    argv.insert(argv.end(), o.preludes.begin(), o.preludes.end());
    RunOptions ro;
    ro.env = o.env;
    if (o.fromStdin) {
      argv.push_back("-");
      ro.input = doc;
    } else {
      WriteFile(dir + "/doc.ps", doc);
      argv.push_back("--");
      argv.push_back(dir + "/doc.ps");
    }
    Job j;
    j.run = ::Run(argv, ro);
    j.stream = Parse(j.run.out);
    EXPECT_TRUE(j.stream.problems.empty()) << testing::PrintToString(j.stream.problems);
    EXPECT_EQ("", j.stream.other) << "only the prelude writes on standard output";
    return j;
  }

  // One painting whose characters are reported one by one: the pieces, x y
  // x' y' of each in hundredths, and the current point after it.
  struct OneByOne {
    const char* paint;
    std::vector<std::string> pieces;
    std::vector<long> points;
    const char* after;
  };

  // The pieces that the reader takes from a QA in Courier at 10 (6 units a
  // character): cut at its spaces, each ending where its last letter does,
  // when its letters are spaced and it holds a space; otherwise each
  // character but the spaces, from its origin to its origin plus its
  // advance. Points in hundredths.
  static void SpacedPieces(const Directive& d, std::vector<std::string>& pieces,
                           std::vector<long>& points) {
    long x = d.fine[0], y = d.fine[1];
    const long* sp = d.spacing;
    auto after = [&](char c, int axis) {  // the spacing after c
      return sp[axis] + (static_cast<unsigned char>(c) == sp[4] ? sp[2 + axis] : 0);
    };
    const bool cut = (sp[0] != 0 || sp[1] != 0) && d.bytes.find(' ') != std::string::npos;
    std::string piece;
    long px = 0, py = 0, ex = 0, ey = 0;
    for (char c : d.bytes + (cut ? " " : "")) {
      if (cut && c == ' ') {
        if (!piece.empty()) {
          pieces.push_back(piece);
          points.insert(points.end(), {px / 100, py / 100, ex / 100, ey / 100});
          piece.clear();
        }
      } else if (cut) {
        if (piece.empty()) px = x, py = y;
        piece += c;
        ex = x + 60000, ey = y;
      } else if (c != ' ') {
        pieces.push_back(std::string(1, c));
        points.insert(points.end(), {x / 100, y / 100, x / 100 + 600, y / 100});
      }
      x += 60000 + after(c, 0);
      y += after(c, 1);
    }
  }

  // Paints in Courier at 10 from 100 100 (100 742 on the device, 6 units a
  // character) and checks every piece's QS, all in the painting's font; a
  // QD's characters are its pieces, but its spaces, each from its origin
  // to its origin plus its advance, as the reader takes them, and then a
  // QA's pieces (see SpacedPieces).
  void ExpectOneByOne(const OneByOne& c) {
    Job j = Gs(std::string("/Courier findfont 10 scalefont setfont 100 100 moveto ") + c.paint +
               " currentpoint exch =only ( ) print = count (stack ) print =\n");
    std::vector<long> points;
    std::vector<std::string> pieces;
    for (auto& d : j.stream.directives) {
      if (d.letter != 'S' && d.letter != 'D') continue;
      EXPECT_EQ(1, d.numbers[0]) << c.paint;
      if (d.letter == 'S') {
        if (d.spaced) continue;  // below
        pieces.push_back(d.bytes);
        points.insert(points.end(), {d.numbers[1], d.numbers[2], d.numbers[4], d.numbers[5]});
        continue;
      }
      long x = d.numbers[1], y = d.numbers[2];  // finer by 100
      for (size_t i = 0; i < d.bytes.size(); ++i) {
        if (d.bytes[i] != ' ') {
          pieces.push_back(d.bytes.substr(i, 1));
          points.insert(points.end(), {x / 100, y / 100, x / 100 + 600, y / 100});
        }
        x += d.numbers[4 + 2 * i];
        y += d.numbers[5 + 2 * i];
      }
    }
    for (auto& d : j.stream.directives)
      if (d.spaced) SpacedPieces(d, pieces, points);
    EXPECT_EQ(c.pieces, pieces) << c.paint;
    EXPECT_EQ(c.points, points) << c.paint;
    EXPECT_EQ(std::string(c.after) + "\nstack 0\n", j.run.err) << c.paint;
  }

  // The page drawn with and without the prelude is the same to the last
  // bit, at a resolution where a shift of a thousandth of a point shows.
  void ExpectSameMarks(const std::string& doc) {
    // options, then the files to run -> the page
    auto render = [&](std::vector<std::string> argv, const std::vector<std::string>& files,
                      const std::string& out) {
      argv.insert(argv.end(), {"-sDEVICE=pgmraw", "-r600", "-dTextAlphaBits=4",
                               "-dGraphicsAlphaBits=4", "-sOutputFile=" + dir + "/" + out});
      argv.insert(argv.end(), files.begin(), files.end());
      argv.insert(argv.begin(), {"sh", "-c", "exec \"$@\" 3>/dev/null", "sh"});
      RunResult r = ::Run(argv);
      EXPECT_EQ(0, r.status) << r.err;
      return ReadFile(dir + "/" + out);
    };
    std::string alone = render({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dNOSAFER"},
                               {dir + "/" + doc}, "alone.pgm");
    std::string with = render({"gs", "@" GS_RESPONSE_DIR "/quillon.gs"},
                              {OCR_PRELUDE, "--", dir + "/" + doc}, "with.pgm");
    ASSERT_GT(alone.size(), 1000000u);
    EXPECT_TRUE(alone == with) << doc << ": the pages differ";
  }

  std::string dir;
};

const char* const kReencode = R"ps(
/reencode {                     % name encoding font -> ; defines name
  dup length dict begin
  { 1 index /FID ne { def } { pop pop } ifelse } forall
  /Encoding exch def
  currentdict end definefont pop
} def
)ps";

// A Type 3 font of 500-unit boxes: name encoding -> ; defines name.
const char* const kBoxes = R"ps(
/boxes {
  10 dict begin
  /Encoding exch def
  /FontType 3 def
  /FontMatrix [0.001 0 0 0.001 0 0] def
  /FontBBox [0 0 500 700] def
  /BuildChar { pop pop 500 0 0 0 500 700 setcachedevice } def
  currentdict end definefont pop
} def
)ps";

// A QF's eighth field is the code of the font's space character, the first code
// named space or G20, or 256 when the encoding has none.
TEST_F(Prelude, FontsGiveTheirSpaceCode) {
  Job j = Gs(std::string(kBoxes) + R"ps(
/NoSpace [ 256 { /a } repeat ] boxes
/G20 [ 64 { /a } repeat /G20 /space 190 { /a } repeat ] boxes
/NoSpace findfont 10 scalefont setfont 72 700 moveto (a) show
/G20 findfont 10 scalefont setfont 72 680 moveto (a) show
showpage
)ps");
  EXPECT_EQ("", j.run.err);
  auto fonts = Only(j.stream, 'F');
  ASSERT_EQ(2u, fonts.size());
  EXPECT_EQ(256, fonts[0].numbers.at(7));
  EXPECT_EQ(64, fonts[1].numbers.at(7));
}

TEST_F(Prelude, DirectivesHaveTheirLayout) {
  Job j = Gs(std::string(kReencode) + R"ps(
/Latin ISOLatin1Encoding /Times-Roman findfont reencode
/Latin findfont 12 scalefont setfont
72 700 moveto (Caf\351 au lait) show
/Helvetica findfont 10 scalefont setfont
72 680 moveto (plain) show
showpage
)ps");
  EXPECT_EQ("", j.run.err);
  // The string with spaces needs its font's advances: a full QM follows the
  // first, which gave the space's alone, and the font's QF again.
  EXPECT_EQ("MEFMFSMEFSP", Letters(j.stream));
  for (auto& d : j.stream.directives) {
    switch (d.letter) {
      case 'M':  // m, the box and 256 pairs: 33 lines
        EXPECT_EQ(33, d.lines);
        EXPECT_EQ(1u + 4 + 512, d.numbers.size());
        break;
      case 'E':  // e, n and 16 lines of 16
        EXPECT_EQ(17, d.lines);
        EXPECT_EQ(2u + 256, d.numbers.size());
        EXPECT_EQ(256, d.numbers[1]);
        break;
      case 'F':  // n x y x' y' e m s u, the name
        EXPECT_EQ(1, d.lines);
        EXPECT_EQ(9u, d.numbers.size());
        EXPECT_EQ(d.numbers[0] == 2 ? "Helvetica" : "Times-Roman", d.bytes);
        break;
      case 'S':  // n x y l, the bytes, x' y'
        EXPECT_EQ(1, d.lines);
        EXPECT_EQ(6u, d.numbers.size());
        break;
    }
  }
  // Numbers are introduced before they are used.
  auto fonts = Only(j.stream, 'F');
  ASSERT_EQ(3u, fonts.size());
  EXPECT_EQ((std::vector<long>{1, 1200, 0, 0, -1200, 1, 1, 32, 100000}), fonts[0].numbers);
  EXPECT_EQ((std::vector<long>{1, 1200, 0, 0, -1200, 1, 2, 32, 100000}), fonts[1].numbers);
  EXPECT_EQ((std::vector<long>{2, 1000, 0, 0, -1000, 2, 3, 32, 100000}), fonts[2].numbers);
  auto strings = Only(j.stream, 'S');
  ASSERT_EQ(2u, strings.size());
  EXPECT_EQ("Caf\351 au lait", strings[0].bytes);
  EXPECT_EQ(12, strings[0].numbers[3]);
  EXPECT_EQ(7200, strings[0].numbers[1]);
  EXPECT_EQ(2, strings[1].numbers[0]);
}

TEST_F(Prelude, PositionsRoundHalfUp) {
  struct Case {
    const char* x;
    long written;
  } cases[] = {{"-0.125", -12}, {"0.125", 13}, {"-0.375", -37}, {"0.375", 38}, {"-2", -200}};
  std::string doc = "/Courier findfont 10 scalefont setfont\n";
  for (auto& c : cases) doc += std::string(c.x) + " 100 moveto (a) show\n";
  Job j = Gs(doc);
  auto strings = Only(j.stream, 'S');
  ASSERT_EQ(std::size(cases), strings.size());
  for (size_t i = 0; i < strings.size(); ++i) {
    EXPECT_EQ(cases[i].written, strings[i].numbers[1]) << cases[i].x;
    EXPECT_EQ(cases[i].written + 600, strings[i].numbers[4]) << cases[i].x;
  }
}

// The character origin is the current point plus the font matrix's
// translation, for pieces and for placed characters alike.
TEST_F(Prelude, OriginsIncludeTheFontMatrixTranslation) {
  struct Case {
    const char* matrix;
    // x y x' y' of the QS, then x y of each character of the QD, in hundredths
    std::vector<long> points;
  } cases[] = {
      {"[10 0 0 10 0 0]", {10000, 74200, 11200, 74200, 11200, 74200, 11900, 74200}},
      {"[10 0 0 10 3 4]", {10300, 73800, 11500, 73800, 11500, 73800, 12200, 73800}},
      {"[10 0 0 10 -0.5 0.25]", {9950, 74175, 11150, 74175, 11150, 74175, 11850, 74175}},
  };
  for (auto& c : cases) {
    Job j = Gs(std::string("/Courier findfont ") + c.matrix +
               " makefont setfont 100 100 moveto (ab) show (ab) [7 8] xshow\n");
    std::vector<long> points;
    for (auto& d : Only(j.stream, 'S'))
      points.insert(points.end(), {d.numbers[1], d.numbers[2], d.numbers[4], d.numbers[5]});
    for (auto& d : Only(j.stream, 'D')) {  // QD's numbers are finer by 100
      long x = d.numbers[1], y = d.numbers[2];
      for (long i = 0; i < d.numbers[3]; ++i) {
        points.insert(points.end(), {x / 100, y / 100});
        x += d.numbers[4 + 2 * i];
        y += d.numbers[5 + 2 * i];
      }
    }
    EXPECT_EQ(c.points, points) << c.matrix;
  }
}

// A call of xshow, yshow or xyshow in a font whose advances are on the
// stream comes as QR, which reads as the QD that the call would give: the
// first call below comes as QD, the second as QR, making the texts of its
// numbers, the third as QR finding them. Numbers that are no numbers give a
// QR up, and nothing is reported: the interpreter refuses them.
TEST_F(Prelude, PlacedCallsLastFirstAreTheirQD) {
  struct Case {
    const char* setup;
    const char* call;
  } cases[] = {
      {"", "(abc) [6 -7.25 1e-3] xshow"},
      {"", "(abc) [6 -7.25 0.3333] yshow"},
      {"", "(abc) [6 0 -7.25 1.5 2 3] xyshow"},
      {"30 rotate", "(abc) [6 0 -7.25 1.5 2 3] xyshow"},
      {"30 rotate", "(ab) [6.1 7] xshow"},
      {"2 -3 scale", "(abc) [6 0 -7.25 1.5 2 3] xyshow"},
  };
  for (auto& c : cases) {
    std::string doc = std::string("/Courier findfont 10 scalefont setfont ") + c.setup + "\n";
    for (int i = 0; i < 3; ++i) doc += std::string("100 100 moveto ") + c.call + "\n";
    doc += "{ 100 100 moveto (ab) [1 (x)] xshow } stopped pop\n";
    doc += "{ 100 100 moveto (ab) [1 2 3 null] xyshow } stopped pop\n";
    Job j = Gs(doc);
    auto placed = Only(j.stream, 'D');
    ASSERT_EQ(3u, placed.size()) << c.call;
    // The same numbers but the end, which QR leaves out.
    const auto ends = [](std::vector<long> v) {
      v.resize(v.size() - 2);
      return v;
    };
    EXPECT_EQ(kNoEnd, placed[1].numbers.back()) << c.call;
    EXPECT_EQ(ends(placed[0].numbers), ends(placed[1].numbers)) << c.call;
    EXPECT_EQ(ends(placed[0].numbers), ends(placed[2].numbers)) << c.call;
    // Two QR written whole, two given up.
    const std::string& out = j.run.out;
    size_t lastFirst = 0, givenUp = 0;
    for (size_t at = out.find("\nQR "); at != std::string::npos; at = out.find("\nQR ", at + 1))
      ++lastFirst;
    for (size_t at = out.find(" ?\n"); at != std::string::npos; at = out.find(" ?\n", at + 1))
      ++givenUp;
    EXPECT_EQ(4u, lastFirst) << c.call;
    EXPECT_EQ(2u, givenUp) << c.call;
  }
}

TEST_F(Prelude, StringBytesAreRaw) {
  Job j = Gs(R"ps(/Courier findfont 10 scalefont setfont
100 100 moveto (Q\nQS 1 2 \000\377) show)ps");
  EXPECT_EQ((std::vector<std::string>{std::string("Q\nQS 1 2 \0\377", 11)}), Pieces(j.stream));
}

// The glyph index of each encoding entry: the first index of its name in
// the glyph table.
TEST_F(Prelude, EncodingsAreWrittenAsGlyphIndexes) {
  struct Case {
    const char* name;  // PostScript for the name
    long index;
  } cases[] = {
      {"/a", 97},           {"/space", 32},      {"/quoteright", 39},   {"/minus", 45},
      {"/hyphen", 173},     {"/dieresis", 152},  {"/macron", 149},      {"/acute", 146},
      {"/cedilla", 155},    {"/ydieresis", 255}, {"/quotedblright", 256}, {"/fi", 266},
      {"/fl", 277},         {"/OE", 283},        {"/.notdef", 0},       {"(\\001) cvn", 285},
      {"/0", 332},          {"/5", 337},         {"(\\310) cvn", 484},  {"/G41", 605},
      {"/Gff", 795},        {"/GFF", 1051},      {"/G0A", 806},         {"/G20", 572},
      {"/10", 1062},        {"/127", 1179},      {"/nosuchglyph", 9999}, {"/Gfff", 9999},
  };
  std::string doc = std::string(kBoxes) + "/Names [";
  for (auto& c : cases) doc += std::string(" ") + c.name;
  doc += " ] boxes /Names findfont 10 scalefont setfont 100 100 moveto <00> show\n";
  Job j = Gs(doc);
  auto encodings = Only(j.stream, 'E');
  ASSERT_EQ(1u, encodings.size());
  std::vector<long> expected = {1, static_cast<long>(std::size(cases))};
  for (auto& c : cases) expected.push_back(c.index);
  EXPECT_EQ(expected, encodings[0].numbers);
  EXPECT_EQ(3, encodings[0].lines);
}

// Names outside the glyph table that say what they are: a QU after the QE,
// one line per code; by the font's GlyphNames2Unicode first, and a1, a2 ...
// only in a ZapfDingbats font. An encoding reported again after a restore
// gets the same QU.
TEST_F(Prelude, UnknownNamesAreGivenByTheirCharacters) {
  Job j = Gs(std::string(kBoxes) + R"ps(
/Names [ /a /Euro /uni041F /f_f_i /nosuchglyph /u1F600 /uniD800 /a5 /x.sc /uniFB01.sc
         /uni00410042 /.notdef /u110000 ] boxes
save /Names findfont 10 scalefont setfont 100 100 moveto <0102> show restore
/Names findfont 12 scalefont setfont 100 100 moveto <01> show
/Table 12 dict begin
  /Encoding [ /g1 /g2 /a5 ] def /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def
  /FontBBox [0 0 500 700] def /BuildChar { pop pop 500 0 0 0 500 700 setcachedevice } def
  /FontInfo << /GlyphNames2Unicode << /g1 <00660069> /g2 16#3A9 >> >> def
  currentdict end definefont setfont <00> show
/ZapfDingbats findfont 10 scalefont setfont (%) show
)ps");
  auto unicodes = Only(j.stream, 'U');
  ASSERT_EQ(4u, unicodes.size()) << Letters(j.stream);
  const std::vector<long> names = {1, 7,  1, 1, 8364,  2, 1, 1055,  3, 3, 102, 102, 105,
                                   5, 1, 128512,  8, 1, 120,  9, 1, 64257,  10, 2, 65, 66};
  EXPECT_EQ(names, unicodes[0].numbers);
  EXPECT_EQ(8, unicodes[0].lines);
  EXPECT_EQ(2, unicodes[1].numbers[0]);
  EXPECT_EQ(std::vector<long>(names.begin() + 1, names.end()),
            std::vector<long>(unicodes[1].numbers.begin() + 1, unicodes[1].numbers.end()));
  // Numbers handed out inside the save are not handed out again.
  EXPECT_EQ((std::vector<long>{3, 2, 0, 2, 102, 105, 1, 1, 937}), unicodes[2].numbers);
  // The telephone at "%" (a4), the one name of the font Unicode had before.
  const auto& zapf = unicodes[3].numbers;
  EXPECT_EQ(4, zapf[0]);
  const std::vector<long> phone = {37, 1, 0x260E}, scissors = {33, 1, 0x2701};
  EXPECT_NE(zapf.end(), std::search(zapf.begin(), zapf.end(), phone.begin(), phone.end()));
  EXPECT_NE(zapf.end(), std::search(zapf.begin(), zapf.end(), scissors.begin(), scissors.end()));
  EXPECT_EQ("MEUFSMEUFSMEUFSMEUFS", Letters(j.stream));
}

// ISOLatin1Encoding from the interpreter against the prelude's own table.
TEST_F(Prelude, Latin1EncodingMapsOntoItsOwnPositions) {
  Job j = Gs(std::string(kReencode) + R"ps(
/Latin ISOLatin1Encoding /Helvetica findfont reencode
/Latin findfont 10 scalefont setfont 100 100 moveto (a) show
)ps");
  auto encodings = Only(j.stream, 'E');
  ASSERT_EQ(1u, encodings.size());
  std::map<long, long> moved = {{160, 32}, {168, 152}, {175, 149}, {180, 146}, {184, 155}};
  for (long c = 0; c < 256; ++c) {
    bool notdef = c < 32 || (c >= 127 && c <= 143) || c == 153 || c == 156;
    long want = notdef ? 0 : moved.count(c) ? moved[c] : c;
    EXPECT_EQ(want, encodings[0].numbers[2 + c]) << "code " << c;
  }
}

// A font of 8 device units an em or more gets a QM with its space's
// advance alone, which fonts scaled from it share; the first string that
// needs the others, one with a space or placed by xshow, brings them, as
// measured at its font's size, where the interpreter advances by them,
// with the font's QF again, once for each font number.
TEST_F(Prelude, AdvancesComeWhenAStringNeedsThem) {
  Job j = Gs(R"ps(/Times-Roman findfont 10 scalefont setfont 72 700 moveto
(ab) show (a b) show (c d) show
/Times-Roman findfont 12 scalefont setfont (e f) show
/Times-Roman findfont 14 scalefont setfont (g) show (gh) [7 8] xshow
)ps");
  EXPECT_EQ("MEFSMFSSFMFSFSMFD", Letters(j.stream));
  auto metrics = Only(j.stream, 'M');
  ASSERT_EQ(4u, metrics.size());
  auto advance = [](const Directive& m, int code) { return m.numbers[5 + 2 * code]; };
  EXPECT_EQ(0, advance(metrics[0], 'a'));
  EXPECT_EQ(25000, advance(metrics[0], ' '));
  EXPECT_NEAR(44400, advance(metrics[1], 'a'), 30);
  EXPECT_EQ(25000, advance(metrics[1], ' '));
}

// Advances are by code: a copy of a font that keeps its UniqueID under
// another Encoding has metrics of its own, and one under the same Encoding
// shares them. Its strings are cut where its own advances put them. (At 7
// points a font takes all its advances at once.)
TEST_F(Prelude, FontsSharingAUniqueIDShareMetricsOnlyUnderOneEncoding) {
  Job j = Gs(std::string(kReencode) + R"ps(
/Std StandardEncoding /Times-Roman findfont dup length 1 add dict copy
  dup /UniqueID 4999999 put reencode
/Latin ISOLatin1Encoding /Std findfont reencode
/Again StandardEncoding /Std findfont reencode
/Std findfont 7 scalefont setfont 72 700 moveto (a) show
/Latin findfont 7 scalefont setfont 72 650 moveto (\351\351 w) show
/Again findfont 7 scalefont setfont 72 600 moveto (a) show
)ps");
  auto fonts = Only(j.stream, 'F');
  ASSERT_EQ(3u, fonts.size());
  EXPECT_EQ(2u, Only(j.stream, 'M').size());
  EXPECT_EQ((std::vector<long>{1, 2, 1}),
            (std::vector<long>{fonts[0].numbers[6], fonts[1].numbers[6], fonts[2].numbers[6]}));
  // Latin-1's e-acute advances 444 character units, StandardEncoding's
  // Oslash at that code 722.
  auto metrics = Only(j.stream, 'M');
  EXPECT_NEAR(44400, metrics[1].numbers[5 + 2 * 0351], 100);
  EXPECT_NEAR(72200, metrics[0].numbers[5 + 2 * 0351], 100);
}

// At 7 points a font takes all its advances at once.
TEST_F(Prelude, ShortEncodingsMeasurePastTheirEndAsZero) {
  Job j = Gs(std::string(kReencode) + kBoxes + R"ps(
/Short [/a /b /space] /Helvetica findfont reencode
/Short findfont 7 scalefont setfont 100 100 moveto <00010200> show
/Empty [] boxes /Empty findfont 10 scalefont setfont 100 120 moveto (ab) show
)ps");
  EXPECT_EQ("", j.run.err);
  auto metrics = Only(j.stream, 'M');
  auto encodings = Only(j.stream, 'E');
  ASSERT_EQ(2u, metrics.size());
  ASSERT_EQ(2u, encodings.size());
  EXPECT_EQ((std::vector<long>{1, 3, 97, 98, 32}), encodings[0].numbers);
  EXPECT_EQ(2, encodings[0].lines);
  EXPECT_EQ((std::vector<long>{2, 0}), encodings[1].numbers);
  EXPECT_EQ(1, encodings[1].lines);
  const auto& w = metrics[0].numbers;  // m, box, then pairs from index 5
  EXPECT_GT(w[5], 0);
  EXPECT_GT(w[7], 0);
  for (size_t i = 5 + 3 * 2; i < w.size(); ++i) EXPECT_EQ(0, w[i]) << "number " << i;
  EXPECT_EQ((std::vector<std::string>{std::string("\0\1\2\0", 4), "ab"}), Pieces(j.stream));
}

// A string that show paints comes whole, spaces and all, in any encoding:
// the reader cuts it at the space code of its QF.
TEST_F(Prelude, ShowReportsWholeStrings) {
  Job j = Gs(std::string(kReencode) + kBoxes + R"ps(
/At StandardEncoding 256 array copy dup 32 /at put dup 64 /space put
  /Helvetica findfont reencode
/Latin ISOLatin1Encoding /Helvetica findfont reencode
/None StandardEncoding 256 array copy dup 32 /underscore put
  /Helvetica findfont reencode
/TT [ /G41 /G20 /G42 /space ] boxes
/Helvetica findfont 10 scalefont setfont
100 100 moveto () show (   ) show ( lead) show (trail ) show (dou  ble) show
(x y@z) show
/At findfont 10 scalefont setfont (x y@z) show
/Helvetica findfont 10 scalefont setfont (x y@z) show
/Latin findfont 10 scalefont setfont (a\240b c) show
/None findfont 10 scalefont setfont (whole string) show
/TT findfont 10 scalefont setfont <00010203 00> show
)ps");
  EXPECT_EQ((std::vector<std::string>{"   ", " lead", "trail ", "dou  ble", "x y@z", "x y@z",
                                      "x y@z", "a\240b c", "whole string",
                                      std::string("\0\1\2\3\0", 5)}),
            Pieces(j.stream));
}

// QF carries the code that strings are cut at: the first code below 256
// whose glyph is space or G20, or 256 when there is none.
TEST_F(Prelude, FontsCarryTheirSpaceCode) {
  struct Case {
    const char* encoding;
    long space;
  } cases[] = {
      {"StandardEncoding", 32},
      {"StandardEncoding 256 array copy dup 32 /at put dup 64 /space put", 64},
      {"StandardEncoding 256 array copy dup 32 /underscore put", 256},
      {"[ /G41 /G20 /G42 /space ]", 1},
      {"[ /A /B ]", 256},
      {"300 array dup 0 1 299 { /A put dup } for pop dup 280 /space put", 256},
      {"ISOLatin1Encoding 256 array copy dup 32 /underscore put", 160},
  };
  for (auto& c : cases) {
    Job j = Gs(std::string(kReencode) + "/F " + c.encoding +
               " /Helvetica findfont reencode /F findfont 10 scalefont setfont 100 100 moveto "
               "(A) show\n");
    auto fonts = Only(j.stream, 'F');
    ASSERT_EQ(1u, fonts.size()) << c.encoding;
    ASSERT_EQ(9u, fonts[0].numbers.size()) << c.encoding;
    EXPECT_EQ(c.space, fonts[0].numbers[7]) << c.encoding;
  }
}

// The last field of QF is the font's glyph units per em, times 100, from
// its base font's matrix, whatever scalefont and makefont made of it.
TEST_F(Prelude, FontsCarryTheirUnitsPerEm) {
  const char* type3 =
      "/T3 << /FontType 3 /FontMatrix [ %s ] /FontBBox [ 0 0 1 1 ] /Encoding "
      "StandardEncoding /BuildChar { pop pop 0.5 0 setcharwidth } >> definefont pop ";
  struct Case {
    std::string font;
    long unitsPerEm;
  } cases[] = {
      {"/Helvetica findfont 10 scalefont", 100000},
      {"/Helvetica findfont [ 10 0 3 10 0 0 ] makefont 2 scalefont", 100000},
      {std::string(type3).replace(std::string(type3).find("%s"), 2, "1 0 0 1 0 0") +
           "/T3 findfont 10 scalefont",
       100},
      {std::string(type3).replace(std::string(type3).find("%s"), 2, "0.0005 0 0 0.0005 0 0") +
           "/T3 findfont [ 12 0 0 8 0 0 ] makefont",
       200000},
      // A base that gives no size is taken to have a thousand units.
      {std::string(type3).replace(std::string(type3).find("%s"), 2, "1 0 0 1e-30 0 0") +
           "/T3 findfont",
       100000},
  };
  for (auto& c : cases) {
    Job j = Gs(c.font + " setfont 100 100 moveto (A) show\n");
    auto fonts = Only(j.stream, 'F');
    ASSERT_EQ(1u, fonts.size()) << c.font;
    ASSERT_EQ(9u, fonts[0].numbers.size()) << c.font;
    EXPECT_EQ(c.unitsPerEm, fonts[0].numbers[8]) << c.font;
  }
}

// Strings in a font whose record still holds go past the font check: with
// -dQUILLON_COUNT_CHECKS the prelude notes each check on standard error.
TEST_F(Prelude, RecordsSpareTheFontCheck) {
  struct Case {
    const char* paint;
    int checks;
  } cases[] = {
      {"20 { (word) show } repeat", 1},
      {"10 { (a) show { pop pop } (bc) kshow (de) [ 1 0 1 0 ] xyshow } repeat", 1},
      {"/Helvetica findfont 10 scalefont setfont 5 { (a) show c setfont (b) show } repeat", 2},
      {"5 { (a) show gsave 2 2 scale (b) show grestore } repeat", 10},
      {"(a) show save (b) show restore (c) show", 1},
      {"save (a) show restore (b) show", 2},
      {"(a) show c dup length dict copy dup /Encoding ISOLatin1Encoding put /L exch definefont "
       "setfont 5 { (b) show } repeat",
       2},
  };
  for (auto& c : cases) {
    JobOptions o;
    o.before = {"-dQUILLON_COUNT_CHECKS"};
    Job j = Gs(std::string("/Courier findfont 10 scalefont setfont /c currentfont def "
                           "100 100 moveto ") +
                   c.paint + "\n",
               o);
    std::string notes;
    for (int i = 0; i < c.checks; ++i) notes += "checkFont\n";
    EXPECT_EQ(notes, j.run.err) << c.paint;
  }
}

// Spacing that falls only on the space character, or on none, leaves
// strings whole for the reader to cut at spaces, with the spacing of the
// space given (QW); ashow's strings the prelude cuts itself.
TEST_F(Prelude, PieceEndsIncludeExtraSpacing) {
  // Courier at 10 is 6 units a character; each piece starts at 100.
  struct Case {
    const char* paint;
    std::vector<long> xs;  // x and x' of each piece, in hundredths
    long extra;            // QW's spacing along x, in ten-thousandths
  } cases[] = {
      {"0 0 (ab cd) ashow", {10000, 11200, 11800, 13000}, 0},
      // Whole, with the spacing of the space (QW).
      {"5 0 32 (ab cd) widthshow", {10000, 13500}, 50000},
      {"5 0 32 0 0 (ab cd) awidthshow", {10000, 13500}, 50000},
      // Whole, and nothing spaced (QS).
      {"3 0 120 (ab cd) widthshow", {10000, 13000}, 0},  // no x in it
      {"0 0 98 (ab cd) widthshow", {10000, 13000}, 0},
  };
  for (auto& c : cases) {
    Job j = Gs(std::string("/Courier findfont 10 scalefont setfont 100 100 moveto ") +
               c.paint + " count (stack ) print =\n");
    std::vector<long> xs;
    for (auto& d : Only(j.stream, 'S')) {
      xs.push_back(d.numbers[1]);
      xs.push_back(d.numbers[4]);
      EXPECT_EQ(c.extra, d.extra[0]) << c.paint;
      EXPECT_EQ(0, d.extra[1]) << c.paint;
    }
    EXPECT_EQ(c.xs, xs) << c.paint;
    const std::vector<std::string> pieces =
        xs.size() == 2 ? std::vector<std::string>{"ab cd"} : std::vector<std::string>{"ab", "cd"};
    EXPECT_EQ(pieces, Pieces(j.stream)) << c.paint;
    EXPECT_EQ("stack 0\n", j.run.err) << c.paint;
  }
}

// Extra spacing between the characters of a string (ashow, awidthshow, and
// widthshow spacing a character that is not the font's space) comes with
// the string (QA), which the reader places one character at a time, each
// from its origin to its origin plus its own advance, so that the spacing
// shows as a gap. A string under ashow's or awidthshow's spacing that
// holds its font's space is cut there, as show's is, each piece ending
// where its last letter does.
TEST_F(Prelude, SpacedCharactersAreReportedOneByOne) {
  const OneByOne cases[] = {
      {"10 0 (ab cd) ashow", {"ab", "cd"}, {10000, 74200, 12200, 74200, 14800, 74200, 17000, 74200},
       "180.0 100.0"},
      {"0 2 (a b) ashow", {"a", "b"}, {10000, 74200, 10600, 74200, 11200, 73800, 11800, 73800},
       "118.0 106.0"},
      {"2 0 98 1 0 (ab cd) awidthshow", {"ab", "cd"},
       {10000, 74200, 11300, 74200, 12300, 74200, 13600, 74200}, "137.0 100.0"},
      {"-1 0 (ab) ashow", {"a", "b"},
       {10000, 74200, 10600, 74200, 10500, 74200, 11100, 74200}, "110.0 100.0"},
      {"0 2 (ab) ashow", {"a", "b"},
       {10000, 74200, 10600, 74200, 10600, 74000, 11200, 74000}, "112.0 104.0"},
      {"3 0 98 (ab cd) widthshow", {"a", "b", "c", "d"},
       {10000, 74200, 10600, 74200, 10600, 74200, 11200, 74200,
        12100, 74200, 12700, 74200, 12700, 74200, 13300, 74200}, "133.0 100.0"},
      {"5 0 32 1 0 (ab cd) awidthshow", {"ab", "cd"},
       {10000, 74200, 11300, 74200, 12600, 74200, 13900, 74200}, "140.0 100.0"},
      {"0 0 98 1 0 (ab) awidthshow", {"a", "b"},
       {10000, 74200, 10600, 74200, 10700, 74200, 11300, 74200}, "114.0 100.0"},
      {"2 0 () ashow", {}, {}, "100.0 100.0"},
  };
  for (const auto& c : cases) ExpectOneByOne(c);

  // The font's own space character is the one that counts: here @, which
  // widthshow spaces in a string the reader cuts there (QW), while byte 32
  // is a letter, spaced inside a word (QA); painting inside a glyph
  // procedure reports nothing.
  Job j = Gs(std::string(kReencode) + R"ps(
/At StandardEncoding 256 array copy dup 32 /at put dup 64 /space put
  /Courier findfont reencode
/Spacing 10 dict dup begin
  /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 0 600 700] def
  /Encoding StandardEncoding def
  /BuildChar { pop pop 600 0 0 0 600 700 setcachedevice
    /Courier findfont 100 scalefont setfont 0 0 moveto 50 0 (in) ashow } def
end definefont pop
/At findfont 10 scalefont setfont 100 100 moveto
5 0 64 (a@b) widthshow 5 0 32 (a@b c) widthshow
/Spacing findfont 10 scalefont setfont 5 0 (S) ashow
count (stack ) print =
)ps");
  EXPECT_EQ("stack 0\n", j.run.err);
  EXPECT_EQ((std::vector<std::string>{"a@b", "a@b c", "S"}), Pieces(j.stream));
}

// What a job shows on the null device it only measures: no painting
// operator reports there, and the current point moves as it would.
TEST_F(Prelude, NothingShownOnTheNullDeviceIsReported) {
  Job j = Gs(R"ps(
/Courier findfont 10 scalefont setfont
/m { gsave nulldevice 100 100 moveto exec currentpoint grestore exch =only ( ) print = } def
{ (ab cd) show } m
{ 1 0 (ab cd) ashow } m
{ 1 0 98 (ab) widthshow } m
{ 1 0 32 1 0 (ab cd) awidthshow } m
{ { pop pop } (ab) kshow } m
{ (ab) [6 0 6 0] xyshow } m
{ (ab) [6 6] xshow } m
{ /a glyphshow } m
{ { pop pop pop 0 0 moveto (x) false charpath } (ab) cshow } m
100 100 moveto (shown) show
)ps");
  EXPECT_EQ("130.0 100.0\n135.0 100.0\n113.0 100.0\n136.0 100.0\n112.0 100.0\n112.0 100.0\n"
            "112.0 100.0\n106.0 100.0\n6.0 0.0\n",
            j.run.err);
  EXPECT_EQ((std::vector<std::string>{"shown"}), Pieces(j.stream));
}

// A glyph that fails in a string reported one character at a time is the
// job's error, as with show; the directive is closed and reporting goes on.
TEST_F(Prelude, SpacedFailuresLeaveTheStreamWhole) {
  Job j = Gs(R"ps(
/Fails 10 dict dup begin
  /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 0 600 700] def
  /Encoding StandardEncoding def
  /BuildChar { exch begin Encoding exch get /x eq { 5 dict begin nosuchglyph } if
    600 0 0 0 600 700 setcachedevice end } def
end definefont pop
/report { $error /errorname get =only ( ) print $error /command get == clear } def
/Fails findfont 10 scalefont setfont 100 100 moveto
{ 1 0 (axb) ashow } stopped { report } if
{ 1 0 97 (xa) widthshow } stopped { report } if
{ 0 0 97 1 0 (ax) awidthshow } stopped { report } if
{ 1 0 /a (ab) widthshow } stopped { report } if
newpath { 1 0 (ab) ashow } stopped { report } if
countdictstack (dicts ) print =
/Courier findfont 10 scalefont setfont 100 100 moveto 1 0 (ok) ashow
count (stack ) print =
)ps");
  EXPECT_EQ(
      "undefined --ashow--\n"
      "undefined --widthshow--\n"
      "undefined --awidthshow--\n"
      "typecheck --widthshow--\n"
      "nocurrentpoint --ashow--\n"
      "dicts 3\n"
      "stack 0\n",
      j.run.err);
  // Each string is reported whole before it is painted, and marked where
  // its painting failed. A string whose operands the operator refuses is
  // not reported: the operator judges them first, as it paints nothing.
  EXPECT_EQ((std::vector<std::string>{"axb", "xa", "ax", "ok"}), Pieces(j.stream));
  std::vector<bool> failed;
  for (auto& d : Only(j.stream, 'S')) failed.push_back(d.failed);
  EXPECT_EQ((std::vector<bool>{true, true, true, false}), failed);
}

TEST_F(Prelude, KshowReportsEachCharacterAndCallsTheJob) {
  Job j = Gs(R"ps(/Courier findfont 10 scalefont setfont 100 100 moveto
{ exch (pair ) print =only ( ) print = } (ab c) kshow
{ pop pop (-) show } (xy) kshow
count (stack ) print =
)ps");
  EXPECT_EQ((std::vector<std::string>{"a", "b", " ", "c", "x", "-", "y"}), Pieces(j.stream));
  EXPECT_EQ("pair 97 98\npair 98 32\npair 32 99\nstack 0\n", j.run.err);
  auto s = Only(j.stream, 'S');
  EXPECT_EQ(11800, s[3].numbers[1]);  // c after the painted space
}

// The job's procedures that the prelude calls may save and restore, a
// save of their own or one made before the operator: what the prelude
// keeps between calls is out of the restore's reach.
TEST_F(Prelude, JobProceduresMaySaveAndRestore) {
  const std::string bad =
      "/Bad 10 dict dup begin /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def "
      "/FontBBox [0 0 500 700] def /Encoding StandardEncoding def /BuildChar { exch pop 120 eq "
      "{ 1 0 get } if 500 0 0 0 500 700 setcachedevice } def end definefont pop "
      "/Bad findfont 10 scalefont setfont ";
  struct Case {
    std::string paint;
    std::vector<std::string> pieces;
    std::string err = "";
  } cases[] = {
      {"/k { pop pop currentpoint s restore /s save def moveto (-) show } def /w (abc) def "
       "/s save def /k load w kshow s restore",
       {"a", "-", "b", "-", "c"}},
      {"{ pop pop save restore } (ab) kshow", {"a", "b"}},
      {"/k { pop pop s restore /s save def } def /w (ab) def /s save def /k load w kshow",
       {"a", "b"}},
      {"{ pop pop c 0 3 -1 roll put save c show restore } (ab) cshow", {"a", "b"}},
      {"/SR 10 dict dup begin /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def "
       "/FontBBox [0 0 500 700] def /Encoding StandardEncoding def /BuildChar { save 3 1 roll "
       "pop pop 500 0 0 0 500 700 setcachedevice 0 0 500 700 rectfill restore } def end "
       "definefont pop /SR findfont 10 scalefont setfont (ab) show",
       {"ab"}},
      // Error handlers, for an error in a glyph procedure as it is painted,
      // which leaves operands of its own.
      {bad + "errordict /typecheck { save restore stop } put mark { (axb) show } stopped = cleartomark (ab) show",
       {"axb", "ab"},
       "true\n"},
      {bad + "/s save def errordict /typecheck { s restore /s save def stop } put "
             "mark { (axb) show } stopped = cleartomark (ab) show",
       {"axb", "ab"},
       "true\n"},
  };
  for (auto& c : cases) {
    Job j = Gs("/Courier findfont 10 scalefont setfont /c (X) def 100 100 moveto " + c.paint +
               " count (stack ) print =\n");
    EXPECT_EQ(c.pieces, Pieces(j.stream)) << c.paint;
    EXPECT_EQ(c.err + "stack 0\n", j.run.err) << c.paint;
  }
}

TEST_F(Prelude, OnlyThePaintingOperatorsReport) {
  Job j = Gs(R"ps(
/Nested 10 dict dup begin
  /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 0 500 700] def
  /Encoding StandardEncoding def
  /BuildChar { pop pop 500 0 setcharwidth
    /Courier findfont 100 scalefont setfont 0 0 moveto (inner) show } def
end definefont pop
/Courier findfont 10 scalefont setfont 100 100 moveto
(measured) stringwidth pop pop (outlined) false charpath
(shown) show
/Nested findfont 10 scalefont setfont (N) show (M) stringwidth pop pop
)ps");
  EXPECT_EQ("", j.run.err);
  EXPECT_EQ((std::vector<std::string>{"shown", "N"}), Pieces(j.stream));
}

// A font reported before a restore is known after it: under the same
// transformation its record is found again without a line; at another size
// its metrics and encoding are. Numbers are never handed out twice.
TEST_F(Prelude, FontsOutlastTheJobsRestore) {
  Job j = Gs(std::string(kReencode) + R"ps(
/Latin ISOLatin1Encoding /Times-Roman findfont reencode
/Courier findfont 10 scalefont setfont 100 100 moveto (before) show
save
/Latin findfont 10 scalefont setfont (inside) show
/Helvetica findfont 10 scalefont setfont (helvetica) show
restore
/Latin findfont 10 scalefont setfont (again) show
/Latin findfont 12 scalefont setfont (larger) show
save /Helvetica findfont 10 scalefont setfont (oncemore) show restore
/Courier findfont 10 scalefont setfont (courier) show
)ps");
  // font, encoding and metrics numbers of each QF
  auto ids = [](const Directive& d) {
    return std::vector<long>{d.numbers[0], d.numbers[5], d.numbers[6]};
  };
  auto fonts = Only(j.stream, 'F');
  ASSERT_EQ(4u, fonts.size()) << Letters(j.stream);
  EXPECT_EQ((std::vector<long>{1, 1, 1}), ids(fonts[0]));
  EXPECT_EQ((std::vector<long>{2, 2, 2}), ids(fonts[1]));
  EXPECT_EQ((std::vector<long>{3, 1, 3}), ids(fonts[2]));
  EXPECT_EQ((std::vector<long>{4, 2, 2}), ids(fonts[3]));
  EXPECT_EQ("MEFSMEFSMFSSFSSS", Letters(j.stream));
  std::vector<long> fontOfEach;
  for (auto& d : Only(j.stream, 'S')) fontOfEach.push_back(d.numbers[0]);
  EXPECT_EQ((std::vector<long>{1, 2, 3, 2, 4, 3, 1}), fontOfEach);
}

// A font that the job defines anew, or copies with other glyphs or another
// encoding past the prelude's definefont, is no font seen before: its
// serial goes with the encoding and glyphs it was defined with.
TEST_F(Prelude, FontsChangedOrDefinedAgainAreReportedAgain) {
  struct Case {
    const char* change;  // run after a restore, before the font is set again
    const char* font;
  } cases[] = {
      {"/Latin ISOLatin1Encoding /Times-Roman findfont reencode", "/Latin findfont"},
      // Copies defined past the serial that they copy
      {"", "/Latin findfont dup length dict copy dup /Encoding StandardEncoding put "
           "/Copy exch systemdict /definefont get exec"},
      {"", "/Latin findfont dup length dict copy dup /CharStrings 1 index /CharStrings get "
           "dup length dict copy put /Copy exch systemdict /definefont get exec"},
  };
  for (const auto& c : cases) {
    Job j = Gs(std::string(kReencode) + "/Latin ISOLatin1Encoding /Times-Roman findfont reencode\n" +
               "save /Latin findfont 10 scalefont setfont 100 100 moveto (a) show restore\n" +
               c.change + "\n" + c.font + " 10 scalefont setfont 100 100 moveto (a) show\n");
    EXPECT_EQ(2u, Only(j.stream, 'F').size()) << c.font << "\n" << Letters(j.stream);
    EXPECT_EQ("", j.run.err) << c.font;
  }
}

// An encoding that holds something else than names, which only a put
// after definefont gives it, is kept by nothing past a restore: its font is
// reported again, and the job sees no error.
TEST_F(Prelude, EncodingsOfOtherThanNamesAreReportedAgain) {
  Job j = Gs(R"ps(
/F /Times-Roman findfont dup length dict copy
  dup /Encoding 256 array 0 1 255 { 1 index exch /a put } for put /Odd exch definefont def
F /Encoding get 0 (odd) put
F 10 scalefont setfont 72 700 moveto (aaa) show
save F 12 scalefont setfont 72 680 moveto (aaa) show restore
F 12 scalefont setfont 72 660 moveto (aaa) show
count (stack ) print =
)ps");
  EXPECT_EQ("stack 0\n", j.run.err);
  EXPECT_EQ(3u, Only(j.stream, 'S').size());
  EXPECT_EQ(3u, Only(j.stream, 'F').size());
}

// Fonts that name each other as the font they were scaled from lead the
// search for the font a serial is kept by round in no circle.
TEST_F(Prelude, FontsScaledFromEachOtherEndTheSearch) {
  Job j = Gs(R"ps(
/A 20 dict def /B 20 dict def
/Times-Roman findfont { 1 index /FID ne { A 3 1 roll put } { pop pop } ifelse } forall
/Times-Roman findfont { 1 index /FID ne { B 3 1 roll put } { pop pop } ifelse } forall
A /OrigFont B put B /OrigFont A put
/FA A systemdict /definefont get exec pop /FB B systemdict /definefont get exec pop
/FA findfont 10 scalefont setfont 72 700 moveto (one) show
save /FB findfont 12 scalefont setfont 72 680 moveto (two) show restore
)ps");
  EXPECT_EQ("", j.run.err);
  EXPECT_EQ((std::vector<std::string>{"one", "two"}), Pieces(j.stream));
}

// definefont, which gives fonts their serials, refuses what the
// interpreter's own refuses, with its errors.
TEST_F(Prelude, DefinefontRefusesAsItAlwaysDid) {
  Job j = Gs(R"ps(
/report { $error /errorname get =only ( ) print $error /command get == clear } def
{ /X 5 definefont } stopped { report } if
{ /X << >> definefont } stopped { report } if
{ definefont } stopped { report } if
{ /X << /FontType 1 >> readonly definefont } stopped { report } if
/Y /Courier findfont dup length dict copy definefont /FontName get ==
count (stack ) print =
)ps");
  EXPECT_EQ(
      "typecheck definefont\n"
      "invalidfont definefont\n"
      "stackunderflow definefont\n"
      "invalidfont definefont\n"
      "/Courier\n"
      "stack 0\n",
      j.run.err);
}

TEST_F(Prelude, NewTransformationIntroducesTheFontAgain) {
  struct Case {
    const char* font;
    std::vector<long> metrics;  // m of each QF
  } cases[] = {
      {"/Times-Roman findfont", {1, 1, 1, 1}},
      {"/Times-Roman findfont dup length dict copy dup /UniqueID 4123456 put "
       "/WithID exch definefont",
       {1, 1, 1, 1}},
  };
  for (auto& c : cases) {
    Job j = Gs(std::string(c.font) + R"ps( 10 scalefont setfont
/twice { gsave 100 100 translate 2 2 scale 0 0 moveto show grestore } def
(a) twice 100 200 moveto (b) show (c) twice 100 300 moveto (d) show (e) show
)ps");
    auto fonts = Only(j.stream, 'F');
    ASSERT_EQ(4u, fonts.size()) << c.font;
    std::vector<long> numbers, encodings, metrics;
    for (auto& f : fonts) {
      numbers.push_back(f.numbers[0]);
      encodings.push_back(f.numbers[5]);
      metrics.push_back(f.numbers[6]);
    }
    EXPECT_EQ((std::vector<long>{1, 2, 3, 4}), numbers) << c.font;
    EXPECT_EQ((std::vector<long>{1, 1, 1, 1}), encodings) << c.font;
    EXPECT_EQ(c.metrics, metrics) << c.font;
    EXPECT_EQ(2000, fonts[0].numbers[1]) << c.font;
    EXPECT_EQ(1000, fonts[1].numbers[1]) << c.font;
    EXPECT_EQ(1u, Only(j.stream, 'E').size()) << c.font;
    auto s = Only(j.stream, 'S');
    ASSERT_EQ(5u, s.size());
    EXPECT_EQ(4, s[4].numbers[0]) << c.font;  // e reuses d's number
  }
}

// Fonts that differ by scalefont or makefont only share one QM; a copy with
// another encoding, or with widths of its own, is measured on its own.
TEST_F(Prelude, ScaledFontsShareOneMetrics) {
  struct Case {
    const char* fonts;  // each paints (a)
    size_t metrics;     // QM directives
  } cases[] = {
      {"8 scalefont 9 scalefont 1 0 0.2 1 0 0 6 array astore makefont", 1},
      {"8 scalefont dup 10 scalefont", 1},
      {"8 scalefont dup length dict copy dup /Encoding ISOLatin1Encoding put "
       "/Copy exch definefont dup 10 scalefont", 1},
      {"8 scalefont dup dup length dict copy dup /Encoding ISOLatin1Encoding put "
       "/Copy exch definefont", 2},
      {"8 scalefont dup dup length dict copy dup /Metrics 1 dict dup /a 100 put put "
       "/Wide exch definefont", 2},
  };
  for (auto& c : cases) {
    Job j = Gs(std::string("/Times-Roman findfont dup ") + c.fonts + R"ps(
count 1 sub { setfont 100 100 moveto (a) show } repeat pop
)ps");
    EXPECT_EQ(c.metrics, Only(j.stream, 'M').size()) << c.fonts;
    EXPECT_EQ("", j.run.err) << c.fonts;
  }
}

// The prelude keeps at most 1000 fonts alive: past them its tables start
// again, and a font seen before is found by its key, under its number.
TEST_F(Prelude, ThousandsOfFontsAreForgotten) {
  Job j = Gs(R"ps(
/Times-Roman findfont dup 5 scalefont /first exch def
first setfont 100 100 moveto (b) show
1 1 1000 { 1 index exch 100 div 5 add scalefont setfont 100 100 moveto (a) show } for pop
first setfont 100 100 moveto (b) show
)ps");
  auto fonts = Only(j.stream, 'F');
  ASSERT_EQ(1001u, fonts.size());
  auto s = Only(j.stream, 'S');
  ASSERT_EQ(1002u, s.size());
  EXPECT_EQ("b", s.back().bytes);
  EXPECT_EQ(fonts.front().numbers[0], s.back().numbers[0]);
  EXPECT_EQ(1u, Only(j.stream, 'M').size());
}

TEST_F(Prelude, FailingType3GlyphsMeasureAsZero) {
  Job j = Gs(R"ps(
/Fails 10 dict dup begin
  /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 0 600 700] def
  /Encoding StandardEncoding def
  /BuildChar {
    exch begin Encoding exch get 1 2 3
    3 index /x eq { 10 dict begin nosuchglyph } if
    pop pop pop pop 600 0 0 0 600 700 setcachedevice end
  } def
end definefont pop
/Fails findfont 10 scalefont setfont 100 100 moveto (abc) show
count (stack ) print = countdictstack (dicts ) print =
)ps");
  auto metrics = Only(j.stream, 'M');
  ASSERT_EQ(1u, metrics.size());
  const auto& n = metrics[0].numbers;
  EXPECT_EQ((std::vector<long>{0, 0, 60000, 70000}), std::vector<long>(n.begin() + 1, n.begin() + 5));
  for (int c = 0; c < 256; ++c) {
    long wx = n[5 + 2 * c], wy = n[6 + 2 * c];
    EXPECT_EQ(c == 'x' ? 0 : 60000, wx) << "code " << c;
    EXPECT_EQ(0, wy) << "code " << c;
  }
  EXPECT_EQ((std::vector<std::string>{"abc"}), Pieces(j.stream));
  EXPECT_EQ("stack 0\ndicts 3\n", j.run.err);
}

// What the interpreter alone would paint, or refuse with its own error,
// never leaves a partial directive or reporting switched off.
TEST_F(Prelude, FailuresLeaveTheStreamWhole) {
  Job j = Gs(R"ps(
/Fails 10 dict dup begin
  /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 0 600 700] def
  /Encoding StandardEncoding def
  /BuildChar { exch begin Encoding exch get /x eq { 5 dict begin nosuchglyph } if
    600 0 0 0 600 700 setcachedevice end } def
end definefont pop
/Composite << /FontType 0 /FMapType 2 /FontMatrix [1 0 0 1 0 0] /Encoding [0]
  /FDepVector [/Courier findfont] >> definefont pop
/report { $error /errorname get =only ( ) print $error /command get == clear } def
/Courier findfont 10 scalefont setfont
newpath { (nopoint) show } stopped { report } if
100 100 moveto { 42 show } stopped { report } if
{ show } stopped { report } if
{ (ab) ashow } stopped { report } if
/Fails findfont 10 scalefont setfont { (ax) show } stopped { report } if
{ (bx) show } stopped { report } if
{ 0 0 32 (cx) widthshow } stopped { report } if
countdictstack (dicts ) print =
/Composite findfont 10 scalefont setfont <0041> show
/Courier findfont 10 scalefont setfont (reported) show
/Courier findfont 0 scalefont setfont { (singular) show } stopped { report } if
count (stack ) print =
)ps");
  EXPECT_EQ(
      "nocurrentpoint --show--\n"
      "typecheck --show--\n"
      "stackunderflow --show--\n"
      "stackunderflow --ashow--\n"
      "undefined --show--\n"
      "undefined --show--\n"
      "undefined --widthshow--\n"
      "dicts 3\n"
      "undefinedresult --show--\n"
      "stack 0\n",
      j.run.err);
  // A string whose painting fails was reported before it was painted; its
  // directive is closed all the same, its end marked as where it failed.
  // One that ashow refuses for want of operands is not reported at all.
  // The strings after the first in its font fail on the fast path. The
  // composite font's glyph is reported in its descendant, Courier.
  EXPECT_EQ((std::vector<std::string>{"ax", "bx", "cx", "A", "reported"}), Pieces(j.stream));
  std::vector<bool> failed;
  for (auto& d : Only(j.stream, 'S')) failed.push_back(d.failed);
  EXPECT_EQ((std::vector<bool>{true, true, true, false}), failed);
}

TEST_F(Prelude, PageOperatorsWriteTheirDirectives) {
  Job j = Gs("showpage erasepage (between) = copypage showpage\n");
  EXPECT_EQ("PZCP", Letters(j.stream));
  // The device's page, A4 as the interpreter is set up, with the pages shown.
  EXPECT_EQ("QP 59500 84200 \nQZ\nQC 59500 84200 \nQP 59500 84200 \n", j.run.out);
  EXPECT_EQ("between\n", j.run.err);
}

// The interpreter's error report and the job's own output are for the
// user: both go to standard error, never into the stream.
TEST_F(Prelude, ErrorReportsGoToStandardError) {
  Job j = Gs("(own output) = 1 (two) /three nosuchoperator\n");
  EXPECT_EQ("", j.run.out);
  EXPECT_EQ(0u, j.run.err.find("own output\n"));
  EXPECT_NE(0, j.run.status);
  for (const char* part : {"Error: /undefined in nosuchoperator\n", "Operand stack:\n",
                           "   1   (two)   three\n", "Execution stack:\n",
                           "Dictionary stack:\n", "Current file position is"})
    EXPECT_NE(std::string::npos, j.run.err.find(part)) << part << "\n" << j.run.err;
}

TEST_F(Prelude, JobCannotTouchFilesOutsideTheTemporaryArea) {
  const std::string tmp = dir + "/tmp", victim = dir + "/victim";
  mkdir(tmp.c_str(), 0700);
  mkdir(victim.c_str(), 0700);
  WriteFile(victim + "/secret", "secret\n");
  std::string doc = R"ps(
/try { exch stopped { (refused) } { (allowed) } ifelse = clear } def
/Courier findfont 10 scalefont setfont 100 100 moveto
{ (V/new) (w) file closefile } (write) try
{ (V/secret) deletefile } (delete) try
{ (V/secret) (V/moved) renamefile } (rename) try
{ (%pipe%touch V/piped) (w) file closefile } (pipe) try
{ (V/secret) (r) file 10 string readstring } (read) try
{ (T/scratch) (w) file dup (x) writestring closefile } (write scratch) try
{ (T/scratch) (T/renamed) renamefile } (rename scratch) try
{ (T/renamed) (r) file 10 string readstring } (read scratch) try
{ (T/renamed) deletefile } (delete scratch) try
{ systemdict /quillon 1 put } (systemdict) try
{ .bindnow } (bindnow) try
(text) show
)ps";
  // Replace past each insertion: the paths themselves may hold "V/" or "T/".
  for (auto [mark, path] : {std::pair{"V/", victim}, std::pair{"T/", tmp}})
    for (size_t p = 0; (p = doc.find(mark, p)) != std::string::npos; p += path.size())
      doc.replace(p, 1, path);
  JobOptions o;
  o.env = {{"TMPDIR", tmp}};
  Job j = Gs(doc, o);
  EXPECT_EQ(
      "refused\nrefused\nrefused\nrefused\nrefused\n"
      "allowed\nallowed\nallowed\nallowed\n"
      "refused\nrefused\n",
      j.run.err);
  EXPECT_EQ((std::vector<std::string>{"secret"}), ListDir(victim));
  EXPECT_EQ("secret\n", ReadFile(victim + "/secret"));
  EXPECT_EQ((std::vector<std::string>{"text"}), Pieces(j.stream));
}

// The lock comes at the end of this prelude: a rotation prelude after it,
// and the job from a file or from standard input, still run.
TEST_F(Prelude, LaterPreludeAndJobStillRun) {
  WriteFile(dir + "/second.ps", "(second prelude) =\n");
  const std::string doc = "/Courier findfont 10 scalefont setfont 100 100 moveto (job) show\n";
  for (bool fromStdin : {false, true}) {
    JobOptions o;
    o.preludes = {dir + "/second.ps"};
    o.fromStdin = fromStdin;
    Job j = Gs(doc, o);
    EXPECT_EQ("second prelude\n", j.run.err);
    EXPECT_EQ((std::vector<std::string>{"job"}), Pieces(j.stream));
  }
}

// xshow, yshow and xyshow: one QS for each character, from its origin to
// its origin plus its own advance; the numbers only place the next one.
TEST_F(Prelude, PlacedCharactersAreReportedOneByOne) {
  const std::vector<long> sevenEight = {10000, 74200, 10600, 74200, 10700, 74200, 11300, 74200};
  const OneByOne cases[] = {
      {"(ab cd) [7 8 9 10 11] xshow", {"a", "b", "c", "d"},
       {10000, 74200, 10600, 74200, 10700, 74200, 11300, 74200,
        12400, 74200, 13000, 74200, 13400, 74200, 14000, 74200}, "145.0 100.0"},
      {"(ab) [7 1 8 2] xyshow", {"a", "b"},
       {10000, 74200, 10600, 74200, 10700, 74100, 11300, 74100}, "115.0 103.0"},
      {"(ab) [-3 -4] yshow", {"a", "b"},
       {10000, 74200, 10600, 74200, 10000, 74500, 10600, 74500}, "100.0 93.0"},
      {"(ab) [7 8 9 10] xshow", {"a", "b"}, sevenEight, "115.0 100.0"},
      {"(ab) { 7 8 } cvlit xshow", {"a", "b"}, sevenEight, "115.0 100.0"},
      // Encoded number strings: 16-bit, 32-bit with 8 fraction bits, reals,
      // and both low byte first.
      {"(ab) <95 20 0002 0007 0008> xshow", {"a", "b"}, sevenEight, "115.0 100.0"},
      {"(ab) <95 08 0002 00000700 00000800> xshow", {"a", "b"}, sevenEight, "115.0 100.0"},
      {"(ab) <95 30 0002 40e00000 41000000> xshow", {"a", "b"}, sevenEight, "115.0 100.0"},
      {"(ab) <95 a0 0200 0700 0800> xshow", {"a", "b"}, sevenEight, "115.0 100.0"},
      {"(ab) <95 b0 0200 0000e040 00000041> xshow", {"a", "b"}, sevenEight, "115.0 100.0"},
      {"() [] xshow ( ) [5] xshow", {}, {}, "105.0 100.0"},
  };
  for (const auto& c : cases) ExpectOneByOne(c);
}

// A glyph named by glyphshow is byte 0 of a font of its own, a copy of the
// current font whose encoding holds the glyph alone; the job never sees it.
TEST_F(Prelude, GlyphshowReportsThroughAFontOfItsOwn) {
  Job j = Gs(R"ps(/Courier findfont 10 scalefont setfont 100 100 moveto
/directory FontDirectory length def
/fi glyphshow /fi glyphshow /space glyphshow /nosuchname glyphshow (a) show
save /fl glyphshow restore /fl glyphshow
FontDirectory length directory eq =only ( ) print currentfont /Encoding get 102 get =
count (stack ) print =
)ps");
  EXPECT_EQ("true f\nstack 0\n", j.run.err);
  EXPECT_EQ("MEFSSMEFSMEFSMEFSMEFS", Letters(j.stream));
  auto encodings = Only(j.stream, 'E');
  ASSERT_EQ(5u, encodings.size());
  EXPECT_EQ((std::vector<long>{1, 1, 266}), encodings[0].numbers);
  // A name outside the glyph table goes on with .notdef up to code 97, so
  // that the converter does not take the codes for Latin-1.
  std::vector<long> unknown = {2, 98, 9999};
  unknown.resize(2 + 98, 0);
  EXPECT_EQ(unknown, encodings[1].numbers);
  EXPECT_EQ((std::vector<long>{4, 1, 277}), encodings[3].numbers);
  // The fl reported inside the save is reported again under new numbers.
  EXPECT_EQ((std::vector<long>{5, 1, 277}), encodings[4].numbers);
  auto fonts = Only(j.stream, 'F');
  ASSERT_EQ(5u, fonts.size());
  for (auto& f : fonts)
    EXPECT_EQ((std::vector<long>{1000, 0, 0, -1000}),
              std::vector<long>(f.numbers.begin() + 1, f.numbers.begin() + 5));
  EXPECT_EQ(5, fonts[4].numbers[0]);
  EXPECT_EQ(std::vector<long>(fonts[3].numbers.begin() + 1, fonts[3].numbers.begin() + 5),
            std::vector<long>(fonts[4].numbers.begin() + 1, fonts[4].numbers.begin() + 5));
  const std::string glyph(1, '\0');
  EXPECT_EQ((std::vector<std::string>{glyph, glyph, glyph, "a", glyph, glyph}), Pieces(j.stream));
  std::vector<long> fontOfEach, xs;
  for (auto& d : Only(j.stream, 'S')) {
    fontOfEach.push_back(d.numbers[0]);
    xs.insert(xs.end(), {d.numbers[1], d.numbers[4]});
  }
  EXPECT_EQ((std::vector<long>{1, 1, 2, 3, 4, 5}), fontOfEach);
  EXPECT_EQ((std::vector<long>{10000, 10600, 10600, 11200, 11800, 12400, 12400, 13000,
                               13000, 13600, 13000, 13600}),
            xs);
}

// cshow paints nothing: what its procedure paints is reported, a charpath
// there too; a procedure that only measures reports nothing.
TEST_F(Prelude, CshowReportsWhatItsProcedurePaints) {
  Job j = Gs(R"ps(/Courier findfont 10 scalefont setfont 100 100 moveto
/char 1 string def
/outline { pop pop char exch 0 exch put char false charpath } def
/outline load (a b) cshow
{ pop pop char exch 0 exch put char show } (cd) cshow
[ { pop exch pop } (ef) cshow ] (ef) exch xshow
{ pop pop pop /outline load (g) cshow } (hh) cshow
(measured) false charpath
{ { pop pop pop nosuch } (x) cshow } stopped pop clear
(measured) false charpath
{ pop pop pop (i) true charpath (j) stringwidth pop pop } (k) cshow
count (stack ) print =
)ps");
  EXPECT_EQ("stack 0\n", j.run.err);
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d", "ef", "g", "g", "i"}),
            Pieces(j.stream));
  auto s = Only(j.stream, 'S');
  EXPECT_EQ(10000, s[0].numbers[1]);  // charpath moves on by the advance
  EXPECT_EQ(10600, s[0].numbers[4]);
  EXPECT_EQ(11200, s[1].numbers[1]);  // b after the space
}

// What the interpreter refuses, it refuses with the prelude too, with the
// same error and the same operands; nothing is written for it.
TEST_F(Prelude, Level2OperatorsFailAsTheInterpreterDoes) {
  const std::string doc = R"ps(
/Composite << /FontType 0 /FMapType 2 /FontMatrix [1 0 0 1 0 0] /Encoding [0]
  /FDepVector [/Courier findfont] >> definefont pop
/try {
  exch (mark) exch stopped {
    $error /errorname get =only ( ) print $error /command get =only
  } { (ok) print } ifelse
  ( ) print count =only ( ) print 0 index =only ( ) print = clear
  100 100 moveto
} def
/Courier findfont 10 scalefont setfont
newpath { (a) [1] xshow } (no point) try
{ (abc) [1 2] xshow } (too few) try
{ (abc) 5 xshow } (int numbers) try
{ 5 [1] xshow } (int string) try
{ xshow } (no operands) try
{ [1] xshow } (one operand) try
{ (abc) (hello) xshow } (text numbers) try
{ (abc) [1 /x 3] xshow } (name among the numbers) try
{ (abc) <95 20 0004 0001 0002 0003> xshow } (short number string) try
{ (abc) <95 40 0001 0001> xshow } (bad representation) try
{ (abc) [1 2 3 4 5] xyshow } (odd xyshow) try
{ (abc) [1 2] yshow } (short yshow) try
{ () 5 xshow } (empty string) try
{ 5 glyphshow } (glyph int) try
{ glyphshow } (glyph no operand) try
newpath { /a glyphshow } (glyph no point) try
{ (abc) cshow } (cshow one operand) try
{ (abc) (abc) cshow } (cshow strings) try
{ { pop pop pop 5 true charpath } (a) cshow } (charpath int) try
{ { pop pop pop (a) 5 charpath } (a) cshow } (charpath int bool) try
{ { pop pop pop (a) charpath } (a) cshow } (charpath one operand) try
newpath { { pop pop } (ab) kshow } (kshow no point) try
newpath { { pop pop } () kshow } (kshow empty no point) try
{ 5 (ab) kshow } (kshow int procedure) try
{ { pop pop } cvlit (ab) kshow } (kshow literal procedure) try
{ (ab) kshow } (kshow one operand) try
{ ashow } (ashow no operands) try
{ 32.0 ashow } (ashow no string) try
{ widthshow } (widthshow no operands) try
{ 1 2 32 /a widthshow } (widthshow name) try
{ awidthshow } (awidthshow no operands) try
{ 1 2 (a b) awidthshow } (awidthshow five operands) try
/Composite findfont 10 scalefont setfont
{ <0041> [1 1] xshow } (composite) try
{ /A glyphshow } (composite glyph) try
{ { pop pop pop } <0041> cshow } (composite cshow) try
/Courier findfont 10 scalefont setfont
{ (after) [6 6 6 6 6] xshow } (after) try
)ps";
  Job j = Gs(doc);
  RunResult alone = ::Run({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dNOSAFER", "-sDEVICE=nullpage",
                           "-r72", dir + "/doc.ps"});
  EXPECT_NE(std::string::npos, alone.out.find("rangecheck xshow 4"));
  EXPECT_EQ(alone.out, j.run.err);
  // The composite font's xshow is read in its descendant, Courier; its
  // glyphshow and cshow paint nothing, and nothing is unread.
  EXPECT_EQ((std::vector<std::string>{"A", "after"}), Pieces(j.stream));
  EXPECT_EQ(0u, Only(j.stream, 'N').size());
}

// A glyph procedure that fails is the job's error, as with show; the
// directive is closed and reporting goes on.
TEST_F(Prelude, Level2FailuresLeaveTheStreamWhole) {
  Job j = Gs(R"ps(
/Fails 10 dict dup begin
  /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 0 600 700] def
  /Encoding StandardEncoding def
  /BuildChar { 1 index /Encoding get exch get 1 index /BuildGlyph get exec } def
  /BuildGlyph { exch begin /x eq { 5 dict begin nosuchglyph } if
    600 0 0 0 600 700 setcachedevice end } def
end definefont pop
/report { $error /errorname get =only ( ) print $error /command get == clear } def
/Fails findfont 10 scalefont setfont 100 100 moveto
{ (axb) [6 6 6] xshow } stopped { report } if
{ /x glyphshow } stopped { report } if
{ { pop pop pop (x) true charpath } (a) cshow } stopped { report } if
countdictstack (dicts ) print =
/Courier findfont 10 scalefont setfont (after) [6 6 6 6 6] xshow (more) show
count (stack ) print =
)ps");
  EXPECT_EQ(
      "undefined --xshow--\n"
      "undefined --glyphshow--\n"
      "undefined --charpath--\n"
      "dicts 3\n"
      "stack 0\n",
      j.run.err);
  EXPECT_EQ((std::vector<std::string>{"axb", std::string(1, '\0'), "x", "after", "more"}),
            Pieces(j.stream));
}

// The characters are painted by the interpreter's own operators at the
// points it would choose itself.
TEST_F(Prelude, Level2OperatorsPaintTheSameMarks) {
  WriteFile(dir + "/marks.ps", std::string(kReencode) + R"ps(
<< /PageSize [200 200] >> setpagedevice
/Latin ISOLatin1Encoding /Times-Roman findfont reencode
/Boxes 10 dict dup begin
  /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 0 600 700] def
  /Encoding StandardEncoding def
  /BuildChar { 1 index /Encoding get exch get 1 index /BuildGlyph get exec } def
  /BuildGlyph { exch pop /a eq { 600 } { 400 } ifelse 0 0 0 600 700 setcachedevice
    0 0 moveto 300 0 lineto 150 500 lineto closepath fill } def
end definefont pop
/char 1 string def
/Latin findfont 9.7 scalefont setfont
10.3 180.1 moveto (Wave kerning AV) [5.1 4.9 4.3 3.7 2.2 5 4 3 5 2 4 4 5 1 6 7.3] xshow
10.3 170.7 moveto (AVAW yx) [5.11 0.3 4.9 -0.2 6 0 5 0.1 2 2 4 0 4 0] xyshow
10.3 160.2 moveto
(numbers) <95 08 0007 00000601 00000702 00000803 00000904 00000a05 00000b06 00000c07> xshow
10.3 150.9 moveto (reals) <95 b0 0500 0000c040 3333d340 0000e040 6666e640 0000f040> xshow
190.1 190.3 moveto (col) [-9.1 -9.3 -9.7] yshow
10.3 140.4 moveto
/fi glyphshow /germandbls glyphshow /fl glyphshow /space glyphshow /Eacute glyphshow
10.3 130.6 moveto { pop pop char exch 0 exch put char true charpath 0.3 0 rmoveto } (outlined) cshow
gsave 0.4 setlinewidth stroke grestore newpath
10.3 120.8 moveto { pop pop char exch 0 exch put char show 0.2 0.1 rmoveto } (shown) cshow
/Boxes findfont 11.1 scalefont setfont
10.3 110.3 moveto (abcab) [6.1 7.2 8.3 9.4 10.5] xshow /a glyphshow /b glyphshow
gsave 100 60 translate 27 rotate 0.9 1.1 scale
/Latin findfont 8.3 scalefont setfont
0 0 moveto (turned) [4.1 4.3 3.9 4.4 4.2 4.5] xshow /fi glyphshow
0 -10 moveto (up) [0 3.1 0 3.3] xyshow
grestore
showpage
)ps");
  ExpectSameMarks("marks.ps");
}

// Strings with extra spacing between their characters are painted one
// character at a time by the same operator, to the same marks.
TEST_F(Prelude, SpacedStringsPaintTheSameMarks) {
  WriteFile(dir + "/spaced.ps", R"ps(
<< /PageSize [200 200] >> setpagedevice
/Times-Roman findfont 9.7 scalefont setfont
10.3 180.1 moveto 3.441 0 (,W) ashow -.15 0.02 (ve) ashow (n) show
10.3 170.7 moveto 1.585 0 32 -.65 0 (w, t) awidthshow .285 0 32 (hough di) widthshow
10.3 160.2 moveto 0.37 0.11 97 (banana split) widthshow
10.3 150.9 moveto -3.332 0 32 1.666 0 (.. b) awidthshow
gsave 100 60 translate 27 rotate 0.9 1.1 scale
0 0 moveto 1.3 0.2 (turned text) ashow 0 -10 moveto 2.1 0 32 0.7 0.1 (and more) awidthshow
grestore
showpage
)ps");
  ExpectSameMarks("spaced.ps");
}

// The job sets MaxOpStack just above its own stack, at every depth around
// where the interpreter's stack grows, so that a push in the middle of the
// prelude's work fails: its stackoverflow handler finds nothing of the
// prelude's on the stacks, neither its dictionary nor a procedure that
// holds its stream (the job itself has no file on its stacks).
TEST_F(Prelude, StackOverflowsFindNothingOfThePrelude) {
  Job j = Gs(R"ps(
/found 0 def
/hunt {                                 % object depth ->
  exch
  dup type /dicttype eq { dup /inUse known { userdict /found found 1 add put } if } if
  dup type /filetype eq { userdict /found found 1 add put } if
  dup type dup /arraytype eq exch /packedarraytype eq or { dup rcheck } { false } ifelse
  2 index 0 gt and { dup { 2 index 1 sub hunt } forall } if
  pop pop
} def
% The job pushes numbers and its own procedures, whose names are unbound:
% a bound procedure on the operand stack, or in the stack the interpreter
% packed away there, is the prelude's.
/procedure? {
  dup type dup /arraytype eq exch /packedarraytype eq or 1 index xcheck and {
    true exch { dup type /nametype eq exch xcheck and { pop false } if } forall
  } { pop false } ifelse
} def
/sweep {                                % array ->
  { dup procedure? { pop userdict /found found 1 add put } {
      dup type /arraytype eq { { procedure? { userdict /found found 1 add put } if } forall } { pop } ifelse
    } ifelse } forall
} def
/handler {
  countdictstack array dictstack 1 hunt count array astore dup 3 hunt dup sweep aload pop stop
} def
errordict /stackoverflow /handler load put
errordict /undefined /handler load put
% Glyph procedures that lower the limit themselves, and one that then fails.
/boxes {                                % name buildchar ->
  10 dict begin /BuildChar exch def /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def
  /FontBBox [0 0 500 700] def /Encoding StandardEncoding def
  currentdict end definefont pop
} def
/Lowers { pop pop << /MaxOpStack count 3 add >> setuserparams 500 0 setcharwidth } boxes
/Fails { pop pop << /MaxOpStack count 3 add >> setuserparams nosuchglyph } boxes
/paints [
  { (x y) show } { { pop pop } (ab) kshow } { { pop pop pop } (ab) cshow } { (ab) [5 5] xshow }
  { /a glyphshow } { (ab) stringwidth }
  { /Lowers findfont 10 scalefont setfont (a b) show }
  { /Lowers findfont 10 scalefont setfont (ab) [5 5] xshow }
  { /Fails findfont 10 scalefont setfont (a b) show }
  { /Lowers findfont 10 scalefont setfont 1 0 (a b) ashow }
  { /Fails findfont 10 scalefont setfont 1 0 (a b) ashow }
  { /Fails findfont 10 scalefont setfont 1 0 32 (a b) widthshow }
  { (ab) [5 0 5 0] xyshow }
] def
% The limit just above the stack, and far below it: the interpreter
% checks it only where the stack grows past a block.
[ [700 900 3] [1290 1340 -300] ] {
  aload pop /above exch def 1 exch {
    /depth exch def
    paints {
      /paint exch def
      /Helvetica findfont 10 scalefont setfont 100 100 moveto
      depth { 0 } repeat
      << /MaxOpStack depth above add >> setuserparams
      { paint } stopped pop clear
      << /MaxOpStack 300000 >> setuserparams
    } forall
  } for
} forall
(found ) print found =
)ps");
  EXPECT_EQ("found 0\n", j.run.err);
}

// Glyph procedures that leave their operands, leave more, clear the stack
// or end the page: measuring gives the same advances as for a careful one,
// each string is reported, and a page ended inside a string's painting gets
// its QP after that string's QS, which stays whole (once for each time the
// glyph is painted: not when xshow measures its advance).
TEST_F(Prelude, CarelessGlyphProceduresMeasureAndReport) {
  auto font = [](const std::string& name, const std::string& buildChar) {
    return "/" + name + " 10 dict dup begin /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def\n"
           "  /FontBBox [0 0 500 700] def /Encoding StandardEncoding def\n"
           "  /BuildChar { " + buildChar + " } def\nend definefont pop\n";
  };
  const std::string careful = font("Careful", "pop pop 500 0 0 0 500 700 setcachedevice");
  struct Case {
    const char* buildChar;
    const char* letters;
  } cases[] = {
      {"500 0 0 0 500 700 setcachedevice", "MEFSMFSD"},
      {"pop pop (extra) 1 2 500 0 0 0 500 700 setcachedevice", "MEFSMFSD"},
      {"clear 500 0 0 0 500 700 setcachedevice", "MEFSMFSD"},
      {"pop pop 500 0 setcharwidth showpage", "MEFSMFSPPPPPDPP"},
  };
  for (auto& c : cases) {
    Job j = Gs(careful + font("Careless", c.buildChar) + R"ps(
/Careful findfont 10 scalefont setfont 100 100 moveto (ab cd) show
/Careless findfont 10 scalefont setfont 100 200 moveto (ab cd) show clear
100 220 moveto (ef) [5 5] xshow clear
/Careful findfont 10 scalefont setfont (after) stringwidth pop pop
countdictstack (dicts ) print =
)ps");
    EXPECT_EQ("dicts 3\n", j.run.err) << c.buildChar;
    EXPECT_EQ(c.letters, Letters(j.stream)) << c.buildChar;
    EXPECT_EQ((std::vector<std::string>{"ab cd", "ab cd", "ef"}), Pieces(j.stream))
        << c.buildChar;
    auto metrics = Only(j.stream, 'M');
    ASSERT_EQ(2u, metrics.size()) << c.buildChar;
    // The same advances, under the next metrics number.
    metrics[1].numbers[0] = metrics[0].numbers[0];
    EXPECT_EQ(metrics[0].numbers, metrics[1].numbers) << c.buildChar;
  }
}

// Positions and sizes that pass 32 bits in hundredths are written whole,
// and those past 10^13 device units clamped; a show under such a
// transformation, caught or not, leaves the records whole, and the font
// is reported again under the next one.
TEST_F(Prelude, HugeNumbersAreWrittenOrClamped) {
  Job j = Gs(R"ps(/Helvetica findfont 10 scalefont setfont 100 100 moveto (before) show
{ 1e30 1e30 scale (probe) show } stopped =
initmatrix 100 120 moveto (after) show 3e7 0 moveto (far) show
/Helvetica findfont 1e7 scalefont setfont 100 100 moveto (huge) show
)ps");
  EXPECT_EQ("false\n", j.run.err);  // as the interpreter alone
  // The fonts differ by scale only: one QM serves them all.
  EXPECT_EQ("MEFSFSFSSFS", Letters(j.stream));
  const long clamped = 1000000000000000;
  auto fonts = Only(j.stream, 'F');
  ASSERT_EQ(4u, fonts.size());
  EXPECT_EQ((std::vector<long>{2, clamped, 0, 0, -clamped, 1, 1, 32, 100000}), fonts[1].numbers);
  EXPECT_EQ((std::vector<long>{3, 1000, 0, 0, -1000, 1, 1, 32, 100000}), fonts[2].numbers);
  EXPECT_EQ((std::vector<long>{4, 1000000000, 0, 0, -1000000000, 1, 1, 32, 100000}), fonts[3].numbers);
  auto s = Only(j.stream, 'S');
  ASSERT_EQ(5u, s.size());
  EXPECT_EQ(clamped, s[1].numbers[4]);
  // A whole string's start is in ten-thousandths, as far as the
  // interpreter's single precision reaches.
  EXPECT_NEAR(3000000000, s[3].numbers[1], 1000);
  EXPECT_EQ((std::vector<std::string>{"before", "probe", "after", "far", "huge"}), Pieces(j.stream));
}

// Advances kept across a restore are those that measuring gives: a font
// measured at one size and reported again at another gets the other
// size's advances, which differ in the last digits; the same size again
// after another restore needs no line.
TEST_F(Prelude, KeptAdvancesMatchMeasuringAfresh) {
  const std::string font = "/Times-Roman findfont ";
  const std::string small = font + "7 scalefont setfont 72 700 moveto (a) show\n";
  Job both = Gs("save " + font + "10 scalefont setfont 72 700 moveto (a) show restore\n" +
                "save " + small + "restore\n" + "save " + small + "restore\n");
  Job alone = Gs(small);
  auto kept = Only(both.stream, 'M');
  auto measured = Only(alone.stream, 'M');
  ASSERT_EQ(2u, kept.size());
  ASSERT_EQ(1u, measured.size());
  EXPECT_NE(kept[0].numbers, kept[1].numbers) << "sizes 10 and 7 should differ";
  EXPECT_EQ(measured[0].numbers, kept[1].numbers);
  EXPECT_EQ(2u, Only(both.stream, 'F').size());
}

// QM and QE lines made once for an encoding are written again only while
// its names are the same: a job that changes them between two pages that
// each restore gets the lines of the names it has. (At 7 points a font
// takes all its advances at once.)
TEST_F(Prelude, KeptLinesFollowTheEncodingsNames) {
  Job j = Gs(std::string(kReencode) + R"ps(
/E StandardEncoding 256 array copy def
/Mine E /Times-Roman findfont reencode
/page { save /Mine findfont 7 scalefont setfont 72 700 moveto (ab) show restore } def
page E 97 /b put page E 97 /a put page
)ps");
  auto metrics = Only(j.stream, 'M');
  auto encodings = Only(j.stream, 'E');
  ASSERT_EQ(3u, metrics.size());
  ASSERT_EQ(3u, encodings.size());
  std::vector<long> at97;
  for (auto& e : encodings) at97.push_back(e.numbers[2 + 97]);
  EXPECT_EQ((std::vector<long>{97, 98, 97}), at97);
  auto advance = [](const Directive& m, int code) { return m.numbers[5 + 2 * code]; };
  EXPECT_NE(advance(metrics[0], 97), advance(metrics[0], 98));
  EXPECT_EQ(advance(metrics[1], 98), advance(metrics[1], 97));
  // The names of the first page again: the same lines under new numbers.
  EXPECT_EQ(3, metrics[2].numbers[0]);
  EXPECT_EQ(std::vector<long>(metrics[0].numbers.begin() + 1, metrics[0].numbers.end()),
            std::vector<long>(metrics[2].numbers.begin() + 1, metrics[2].numbers.end()));
}

// The reach of a font's letters is measured for word boxes only: plain
// text does without the glyphs it draws each time a font is reported.
// A long string in a composite font, painted where the job has set the
// operand stack's limit just above its own stack, is read and painted
// whole: its glyphs are gathered off the stack.
TEST_F(Prelude, CompositeTextNeedsNoRoomOnTheStack) {
  std::string glyphs, numbers;
  for (int i = 0; i < 300; ++i) glyphs += "0041", numbers += "7 ";
  const Job j = Gs("/Composite << /FontType 0 /FMapType 2 /FontMatrix [1 0 0 1 0 0] /Encoding [0]\n"
                   "  /FDepVector [/Courier findfont] >> definefont pop\n"
                   "/Composite findfont 10 scalefont setfont\n"
                   "/paints [ { 72 700 moveto <" + glyphs + "> show }\n"
                   "  { 72 600 moveto <" + glyphs + "> [" + numbers + "] xshow } ] def\n"
                   "paints { /paint exch def 1 1 50 { } for\n"
                   "  << /MaxOpStack count 20 add >> setuserparams\n"
                   "  { paint } stopped { (failed) = } if clear\n"
                   "  << /MaxOpStack 300000 >> setuserparams } forall showpage\n");
  EXPECT_EQ(std::string::npos, j.run.out.find("QN")) << j.run.out;
  EXPECT_EQ(std::string::npos, j.run.err.find("failed")) << j.run.err;
  size_t painted = 0;
  for (size_t at = 0; (at = j.run.out.find("\nQD ", at)) != std::string::npos; ++at) ++painted;
  EXPECT_EQ(2u, painted) << j.run.out;
}

// A CIDFont whose name is too long to give keeps its QF line whole, as a
// base font does: the name is left out, and the text reads as ever.
TEST_F(Prelude, LongCidFontNamesAreLeftOut) {
  std::string doc = ReadFile(DATA_DIR "/ps/cid_truetype.ps");
  const std::string name = "/CidCmap4 ", longName = "/" + std::string(300, 'C') + " ";
  int renamed = 0;
  for (size_t at; (at = doc.find(name)) != std::string::npos; ++renamed)
    doc.replace(at, name.size(), longName);
  ASSERT_EQ(2, renamed);  // where it is defined and where it is composed
  WriteFile(dir + "/long.ps", doc);
  const RunResult r = ::Run({QUILLON, "-utf8", dir + "/long.ps"});
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(ReadFile(DATA_DIR "/ps/cid_truetype.utf8"), r.out);
}

// The interpreter's procedures that a job may define anew (min and max
// are procedures, not operators) are not the prelude's: the job's run only
// when the job calls them.
TEST_F(Prelude, JobDefinitionsRunOnlyForTheJob) {
  const std::string doc =
      "/ran false def\n"
      "/min { userdict /ran true put 2 copy gt { exch } if pop } def\n"
      "/max { userdict /ran true put 2 copy lt { exch } if pop } def\n"
      "/Times-Roman findfont 12 scalefont setfont 72 720 moveto (bold) show\n"
      "/Courier findfont 9 scalefont setfont (type) show showpage\n"
      "(ran ) print ran =\n";
  JobOptions boxes;
  boxes.before = {"-dQUILLONBOXES"};
  EXPECT_NE(std::string::npos, Gs(doc).run.err.find("ran false"));
  EXPECT_NE(std::string::npos, Gs(doc, boxes).run.err.find("ran false"));
}

TEST_F(Prelude, LettersReachOnlyForWordBoxes) {
  const std::string doc =
      "/Helvetica findfont 12 scalefont setfont 72 720 moveto (bold) show showpage\n";
  JobOptions boxes;
  boxes.before = {"-dQUILLONBOXES"};
  EXPECT_EQ(std::string::npos, Gs(doc).run.out.find("\nQG "));
  EXPECT_NE(std::string::npos, Gs(doc, boxes).run.out.find("\nQG "));
}

}  // namespace
