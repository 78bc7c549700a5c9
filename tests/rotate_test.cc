// The rotation preludes: the page size and turn that they set up in the
// interpreter itself, and whole landscape documents from other tools
// converted back to lines of text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tests/run.h"

namespace {

const std::string kPreludeSource = DATA_DIR "/../../preludes/rotate.ps";

// The interpreter as the converter's response file sets it up: a y-down
// device at 72 dpi, so device units are points.
const std::vector<std::string> kGs = {"gs",          "-q",         "-dNOPAUSE",
                                      "-dBATCH",     "-dNOSAFER",  "-dDELAYBIND",
                                      "-sDEVICE=nullpage", "-r72"};

// The prelude as the build makes it for one angle.
std::string Prelude(int angle) {
  std::string text = ReadFile(kPreludeSource);
  const std::string mark = "@ANGLE@";
  for (size_t at; (at = text.find(mark)) != std::string::npos;)
    text.replace(at, mark.size(), std::to_string(angle));
  return text;
}

// Runs gs on: PostScript before the prelude, the prelude, PostScript after.
RunResult Gs(const std::string& dir, int angle, const std::string& before,
             const std::string& after, const std::vector<std::string>& options = {}) {
  WriteFile(dir + "/before.ps", before);
  WriteFile(dir + "/rot.ps", Prelude(angle));
  WriteFile(dir + "/after.ps", after);
  std::vector<std::string> argv = kGs;
  argv.insert(argv.end(), options.begin(), options.end());
  for (const char* f : {"/before.ps", "/rot.ps", "/after.ps"}) argv.push_back(dir + f);
  return Run(argv);
}

class TempDir : public testing::Test {
 protected:
  void SetUp() override { dir = MakeTempDir(); }
  void TearDown() override { RemoveTree(dir); }
  std::string dir;
};

// The matrix that the turn gives on the y-down 72 dpi device with a page
// of w by h, whose default matrix is [1 0 0 -1 0 h]: translate (w/2, h/2),
// rotate, translate (-h/2, -w/2). At 270 it maps the job's (x, y) to (y, x),
// at 90 to (w - y, h - x): text running up or down the job's page runs
// left to right on the device.
std::string Turned(int angle, int w, int h) {
  return angle == 270 ? "0 1 1 0 0 0 "
                      : "0 -1 -1 0 " + std::to_string(w) + " " + std::to_string(h) + " ";
}

// Prints one line per call: page size, the prelude's record of the size it
// set, and the current matrix, all rounded to integers. The prelude's
// dictionary is the first element of its BeginPage procedure.
const char kLevelTwoProbe[] = R"(
/rot currentpagedevice /BeginPage get 0 get def
/ints { { round cvi =only ( ) print } forall } def
/probe {
  (size ) print currentpagedevice /PageSize get ints
  (last ) print [ rot /lastW get rot /lastH get ] ints
  (ctm ) print matrix currentmatrix ints (\n) print
} def
(entries ) print rot length =only ( angle ) print rot /angle get =only
( ) print rot /myDict get rot eq =
probe
<< /PageSize [792 612] >> setpagedevice probe
<< /PageSize [612 792] >> setpagedevice probe
<< /PageSize [595 842] >> setpagedevice probe
showpage probe
<< /PageSize [842 1190] >> setpagedevice probe
)";

class LevelTwo : public TempDir, public testing::WithParamInterface<int> {};

TEST_P(LevelTwo, SwapsEachNewPageSizeOnceAndTurnsEveryPage) {
  const int angle = GetParam();
  RunResult r = Gs(dir, angle, "<< /PageSize [612 792] >> setpagedevice\n", kLevelTwoProbe);
  auto line = [&](int w, int h) {
    const std::string size = std::to_string(w) + " " + std::to_string(h) + " ";
    return "size " + size + "last " + size + "ctm " + Turned(angle, w, h) + "\n";
  };
  EXPECT_EQ("entries 4 angle " + std::to_string(angle) + " true\n" +
                line(792, 612) +  // after loading: swapped and turned
                line(792, 612) +  // the job asks for the size the prelude set: left alone
                line(792, 612) +  // the job asks for portrait again: swapped at once
                line(842, 595) +  // another size
                line(842, 595) +  // the next page starts turned too
                line(1190, 842),  // only the height differs from the last size set
            r.out);
  EXPECT_EQ(0, r.status) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Angles, LevelTwo, testing::Values(270, 90),
                         [](const auto& info) { return "rot" + std::to_string(info.param); });

// gs 10 is Level 3 and has no statusdict .setpagesize, so the older path
// runs here only with languagelevel hidden and a stand-in .setpagesize that
// resizes the frame buffer and resets the graphics state, as the old one did.
// The stand-in showpage writes QP, like the reporting prelude's.
const char kOlderSetup[] = R"(
<< /PageSize [612 792] >> setpagedevice
userdict begin
  /showpage { (QP\n) print //showpage } bind odef
  /languagelevel 1 def
end
statusdict /.setpagesize {
  2 array astore mark exch /HWSize exch currentdevice putdeviceprops pop initgraphics
} put
)";

const char kOlderProbe[] = R"(
/ints { { round cvi =only ( ) print } forall } def
/probe {
  (hw ) print currentdevice getdeviceprops >> /HWSize get ints
  (ctm ) print matrix currentmatrix ints (\n) print
} def
probe
showpage probe
595 842 statusdict /.setpagesize get exec probe
showpage probe
)";

class OlderPath : public TempDir, public testing::WithParamInterface<int> {};

TEST_P(OlderPath, FlipsFrameBufferOnceAndTurnsAfterShowpageAndResize) {
  const int angle = GetParam();
  RunResult r = Gs(dir, angle, kOlderSetup, kOlderProbe);
  const std::string letter = "hw 792 612 ctm " + Turned(angle, 792, 612) + "\n";
  const std::string a4 = "hw 842 595 ctm " + Turned(angle, 842, 595) + "\n";
  EXPECT_EQ(letter +                  // flipped once and turned on loading
                "QP\n" + letter +     // the reporting showpage still runs; turned again
                a4 +                  // .setpagesize gets the size swapped, then the turn
                "QP\n" + a4,
            r.out);
  EXPECT_EQ(0, r.status) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Angles, OlderPath, testing::Values(270, 90),
                         [](const auto& info) { return "rot" + std::to_string(info.param); });

// A device that keeps its page shape would leave the turned text off the
// page; the job must fail loudly instead of giving wrong text.
using RefusedPage = TempDir;

TEST_F(RefusedPage, InterpreterStopsWithMessage) {
  for (int angle : {270, 90}) {
    RunResult r = Gs(dir, angle, "", "(job ran\\n) print\n", {"-dFIXEDMEDIA"});
    EXPECT_NE(0, r.status) << angle;
    EXPECT_NE(std::string::npos, r.err.find("does not take a page of swapped width and height"))
        << r.err;
    EXPECT_EQ("", r.out) << angle;
  }
}

TEST_F(RefusedPage, ConverterFails) {
  WriteFile(dir + "/job.ps", "/Times-Roman findfont 12 scalefont setfont 72 72 moveto "
                             "(words) show showpage\n");
  // The interpreter's environment is the converter's own making, so the
  // option comes from a wrapper on PATH.
  mkdir((dir + "/bin").c_str(), 0700);
  WriteFile(dir + "/bin/gs", "#!/bin/sh\nexec /usr/bin/gs -dFIXEDMEDIA \"$@\"\n");
  chmod((dir + "/bin/gs").c_str(), 0700);
  for (const char* option : {"-landscape", "-landscapeOther"}) {
    RunOptions env;
    env.env = {{"PATH", dir + "/bin:/usr/bin:/bin"}};
    RunResult r = ::Run({QUILLON, option, dir + "/job.ps"}, env);
    EXPECT_NE(0, r.status) << option;
    EXPECT_NE(std::string::npos, r.err.find("does not take a page of swapped width and height"))
        << r.err;
    EXPECT_EQ("", r.out) << option;
  }
}

// --- Whole documents from other tools -------------------------------------

// A few pages of plain lines. Pairs that typesetters set as ligatures are
// left out, so what is measured is the turn and not the glyph mapping.
std::vector<std::string> SampleLines(int lineCount = 110) {
  static const char* const vocabulary[] = {
      "the",     "northern", "harbour", "opened",  "again",    "after",   "seven",
      "weeks",   "of",       "storms",  "and",     "traders",  "brought", "salt,",
      "copper",  "wool",     "to",      "market.", "Prices",   "rose",    "sharply",
      "while",   "old",      "boats",   "waited",  "near",     "stone",   "walls",
      "under",   "grey",     "skies.",  "Nobody",  "expected", "such",    "calm",
      "water",   "so",       "early",   "in",      "spring.",  "Merchants", "counted",
      "coins",   "by",       "lamp",    "light",   "each",     "evening."};
  const size_t count = sizeof vocabulary / sizeof *vocabulary;
  std::vector<std::string> lines;
  unsigned seed = 12345;
  for (int i = 0; i < lineCount; ++i) {
    std::string line = "Line " + std::to_string(i + 1);
    int n = 5 + i % 6;
    for (int k = 0; k < n; ++k) {
      seed = seed * 1103515245u + 12345u;
      line += ' ';
      line += vocabulary[(seed >> 16) % count];
    }
    lines.push_back(line);
  }
  return lines;
}

struct Document {
  const char* name;
  // Writes landscape PostScript to dir/doc.ps and returns the tool's own
  // plain text of the same document.
  std::string (*make)(const std::string& dir);
  // Least word recall and line accuracy, whichever way the page is turned.
  double wordFloor, lineFloor;
};

void PrintTo(const Document& d, std::ostream* os) { *os << d.name; }

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (auto& l : lines) text += l + "\n";
  return text;
}

// A listing of lineCount sample lines by a tool's command line, run on
// dir/doc.txt.
std::string Listing(const std::string& dir, std::vector<std::string> argv, int lineCount = 110) {
  std::string text = Joined(SampleLines(lineCount));
  WriteFile(dir + "/doc.txt", text);
  argv.insert(argv.end(), {"-o", dir + "/doc.ps", dir + "/doc.txt"});
  RunResult r = ::Run(argv);
  EXPECT_EQ(0, r.status) << r.err;
  return text;
}

std::string Enscript(const std::string& dir) {
  return Listing(dir, {"enscript", "-r", "-B", "-q"});
}

// Two columns on each landscape page, with a header above them; three
// pages.
std::string EnscriptTwoColumns(const std::string& dir) {
  return Listing(dir, {"enscript", "-2r", "-q"}, 400);
}

// Two pages on each landscape sheet, each in a frame with a title above it
// and the date, name and page number below; four sheets.
std::string A2ps(const std::string& dir) { return Listing(dir, {"a2ps", "-2", "-q"}, 400); }

std::string Groff(const std::string& dir) {
  // No fill, so the typeset lines are the source lines in both outputs;
  // a landscape letter page.
  WriteFile(dir + "/doc.tr", ".pl 8.5i\n.ll 10i\n.po 0.5i\n.nf\n" + Joined(SampleLines()));
  RunResult ps = ::Run({"groff", "-Tps", "-P-l", "-P-pletter", dir + "/doc.tr"});
  EXPECT_EQ(0, ps.status) << ps.err;
  WriteFile(dir + "/doc.ps", ps.out);
  RunResult plain = ::Run({"groff", "-Tascii", "-P-c", dir + "/doc.tr"});
  EXPECT_EQ(0, plain.status) << plain.err;
  return plain.out;
}

struct Scores {
  double words, lines;
};

// Compares the converter's text with the tool's plain text, and says how
// it went.
Scores Measure(const std::string& label, const std::string& plain, const std::string& out) {
  Scores s = {WordRecall(Words(plain), Words(out)), LineAccuracy(plain, out)};
  std::printf("%s: word recall %.3f, line accuracy %.3f, %zu pages\n", label.c_str(), s.words,
              s.lines, static_cast<size_t>(std::count(out.begin(), out.end(), '\f')));
  return s;
}

class LandscapeDocument : public TempDir, public testing::WithParamInterface<Document> {};

// The tools set landscape pages with text running up the page. Read in its
// own direction it gives back its lines with no option, and as well with
// the page turned either way (upside down by -landscapeOther). Were the
// separator decided in the page's frame, words would still come in
// painting order but each on its own line (line accuracy 0.000): the line
// floor catches that. enscript's and groff's pages give back every word
// and line, groff's word spaces set as ashow spacing inside a string
// ("grey calm" as "yc" with 2.5 points after each letter) included. The
// page headers of -2r and the titles and footers of a2ps, and a2ps's wrap
// of its one line past 80 columns, are lines that the source lacks (0.993
// and 0.934 measured).
TEST_P(LandscapeDocument, LinesComeBackWhicheverWayThePageIsTurned) {
  const Document& doc = GetParam();
  const std::string plain = doc.make(dir);
  ASSERT_TRUE(Exists(dir + "/doc.ps"));
  ASSERT_GT(Lines(plain).size(), 100u);

  for (const char* option : {"", "-landscape", "-landscapeOther"}) {
    std::vector<std::string> argv = {QUILLON};
    if (*option) argv.push_back(option);
    argv.push_back(dir + "/doc.ps");
    RunResult r = ::Run(argv);
    EXPECT_EQ(0, r.status) << option << "\n" << r.err;
    Scores got = Measure(std::string(doc.name) + " " + (*option ? option : "(no option)"), plain,
                         r.out);
    EXPECT_GE(got.words, doc.wordFloor) << option << "\n" << r.out;
    EXPECT_GE(got.lines, doc.lineFloor) << option << "\n" << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, LandscapeDocument,
                         testing::Values(Document{"enscript", Enscript, 0.99, 0.99},
                                         Document{"enscript_2r", EnscriptTwoColumns, 0.99, 0.98},
                                         Document{"a2ps", A2ps, 0.99, 0.92},
                                         Document{"groff", Groff, 0.99, 0.99}),
                         [](const auto& info) { return std::string(info.param.name); });

// Fixtures whose text reads the same whichever way the converter turns the
// page: text running up, down or upside down on a portrait page, and a
// figure with a turned axis label.
TEST(RotationFixtures, SameTextUnderEveryOrientation) {
  struct Case {
    const char* document;
    std::vector<std::string> options;
  } cases[] = {
      {"rot_up", {"-landscape"}},   {"rot_up", {"-landscapeOther"}},
      {"rot_down", {"-landscape"}}, {"rot_down", {"-landscapeOther"}},
      {"rot_flip", {"-landscape"}}, {"figure", {"-landscape"}},
  };
  for (const auto& c : cases) {
    const std::string base = std::string(DATA_DIR "/ps/") + c.document;
    std::vector<std::string> argv = {QUILLON};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.push_back(base + ".ps");
    RunOptions o;
    o.env.push_back({"LC_ALL", "C"});
    RunResult r = ::Run(argv, o);
    EXPECT_EQ(0, r.status) << c.document << " " << c.options[0] << "\n" << r.err;
    EXPECT_EQ(ReadFile(base + ".txt"), r.out) << c.document << " " << c.options[0];
  }
}

// The older path with the real reporting prelude in front: languagelevel
// is hidden before the preludes run. A -c among GS_OPTIONS makes gs finish
// its start-up at once, so the response file's switches come first. enscript
// then makes a Level 1 job that never calls setpagedevice. (Its showpage
// keeps the graphics state, so the turn after showpage is checked above.)
using OlderPathConverter = TempDir;

TEST_F(OlderPathConverter, EnscriptLinesComeBack) {
  const std::string plain = Enscript(dir);
  RunOptions options;
  options.env = {{"GS_OPTIONS", "-q -dNOSAFER -dDELAYBIND -sDEVICE=nullpage -r72 "
                                "-c userdict /languagelevel 1 put -f"}};
  RunResult r = ::Run({QUILLON, "-landscape", dir + "/doc.ps"}, options);
  EXPECT_EQ(0, r.status) << r.err;
  Scores got = Measure("enscript -landscape, older path", plain, r.out);
  EXPECT_GE(got.words, 0.99) << r.out;
  EXPECT_GE(got.lines, 0.99) << r.out;
}

}  // namespace
