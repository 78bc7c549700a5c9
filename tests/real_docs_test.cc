// Documents made by other tools at test time, converted through the real
// interpreter; their words are checked against the text that the same tool
// says it set: groff's intermediate output of the same run, or the source.
#include <gtest/gtest.h>

#include "tests/run.h"

namespace {

// Word-sequence accuracy below this is a fault of ours: the documents read
// 0.998 to 1 when every word space on the page is found. A word joined or
// split costs two words in a thousand of the manual page.
constexpr double kAccuracyFloor = 0.99;

class RealDocuments : public testing::Test {
 protected:
  void SetUp() override { dir = MakeTempDir(); }
  void TearDown() override { RemoveTree(dir); }

  // Runs a shell command line in the scratch directory; its stdout.
  std::string Shell(const std::string& line) {
    RunOptions o;
    o.cwd = dir;
    RunResult r = ::Run({"sh", "-c", line}, o);
    EXPECT_EQ(0, r.status) << line << "\n" << r.err;
    return r.out;
  }

  // groff's text of the intermediate output dir/z, with the device's fonts.
  std::string GroffTruth(const std::string& z, const std::string& device) {
    std::string fonts = Shell("for d in /usr/share/groff/current/font /usr/share/groff/*/font; do "
                              "[ -d \"$d/dev" + device + "\" ] && echo \"$d/dev" + device +
                              "\" && break; done");
    fonts.erase(fonts.find_last_not_of('\n') + 1);
    return GroffText(ReadFile(dir + "/" + z), fonts);
  }

  void ExpectWords(const std::string& what, const std::string& expected, const std::string& ps) {
    RunResult r = ::Run({QUILLON, dir + "/" + ps});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.err);
    std::vector<std::string> words = ComparableWords(expected);
    double accuracy = WordAccuracy(words, ComparableWords(r.out));
    std::printf("%s: word accuracy %.4f of %zu words\n", what.c_str(), accuracy, words.size());
    EXPECT_GE(accuracy, kAccuracyFloor) << what;
  }

  std::string dir;
};

const std::string kManual = std::string(DATA_DIR) + "/../../man/quillon.1";

// Justified, in three fonts: groff folds word spaces into the extra
// spacing of ashow strings, and sets italic corrections and thin spaces
// inside words.
TEST_F(RealDocuments, ManualPageThroughGroff) {
  Shell("groff -man -Z -Tps '" + kManual + "' > man.Z && grops man.Z > man.ps");
  ExpectWords("groff manual page", GroffTruth("man.Z", "ps"), "man.ps");
}

// A groff PDF turned into PostScript by poppler, which paints all its text
// with xyshow.
TEST_F(RealDocuments, ManualPageThroughPdftops) {
  Shell("groff -man -Z -Tpdf '" + kManual + "' > man.Z && gropdf man.Z > man.pdf && "
        "pdftops man.pdf back.ps");
  EXPECT_NE(std::string::npos, ReadFile(dir + "/back.ps").find("xyshow"));
  ExpectWords("manual page through pdftops", GroffTruth("man.Z", "pdf"), "back.ps");
}

// Paragraphs around a table in a box, whose columns are placed with no
// word space between them.
TEST_F(RealDocuments, MsDocumentWithTable) {
  std::string ms = ".TL\nA Short Report\n.AU\nA. Writer\n.NH\nResults\n.PP\n";
  for (int i = 0; i < 8; ++i)
    ms += "The figures below were measured on a quiet afternoon, and each of them is the best "
          "of three runs, so that a slow disk or a busy processor does not count against them.\n";
  ms += ".TS\ncenter box tab(;);\nl l n.\nDocument;Producer;Pages\nmanual page;groff with "
        "man;12\nshort report;groff with ms;4\nlong article;TeX with dvips;27\n.TE\n.PP\n"
        "After the table the text goes on, justified as before.\n";
  WriteFile(dir + "/report.ms", ms);
  Shell("groff -ms -t -Z -Tps report.ms > report.Z && grops report.Z > report.ps");
  ExpectWords("groff -ms with a table", GroffTruth("report.Z", "ps"), "report.ps");
}

TEST_F(RealDocuments, TextThroughEnscript) {
  std::string text;
  for (int i = 1; i <= 400; ++i)
    text += "Line " + std::to_string(i) + " of plain text, set by another tool: caf\xe9 na\xefve (" +
            std::to_string(i * 37 % 101) + ").\n";
  WriteFile(dir + "/plain.txt", text);
  Shell("enscript -q -B -X latin1 -f Courier10 -o plain.ps plain.txt");
  ExpectWords("enscript listing", text, "plain.ps");
}

}  // namespace
