// Documents made by other tools at test time, converted through the real
// interpreter; their words are checked against the same tool's own text.
#include <gtest/gtest.h>

#include "tests/run.h"

namespace {

// Below this share of words in order, a real fault is at work. What the
// tools' own texts differ in costs a few percent.
constexpr double kRecallFloor = 0.90;
// groff sets the space between two justified words inside one ashow
// string, which is reported whole, and such words come out joined: 0.93
// to 0.95 of the manual page's words, with how its lines fall.
constexpr double kJustifiedFloor = 0.85;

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

  void ExpectWords(const std::string& what, const std::string& expected, const std::string& ps,
                   double floor = kRecallFloor) {
    RunResult r = ::Run({QUILLON, dir + "/" + ps});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.err);
    double recall = WordRecall(Words(expected), Words(r.out));
    std::printf("%s: word recall %.4f of %zu words\n", what.c_str(), recall, Words(expected).size());
    EXPECT_GE(recall, floor) << what;
  }

  std::string dir;
};

TEST_F(RealDocuments, ManualPageThroughGroff) {
  std::string man = std::string(DATA_DIR) + "/../../man/quillon.1";
  // Plain text without overstriking; hyphenation off in both.
  std::string text = Shell("groff -man -Tascii -P-cbu -rHY=0 '" + man + "'");
  Shell("groff -man -Tps -rHY=0 '" + man + "' > man.ps");
  ExpectWords("groff manual page", text, "man.ps", kJustifiedFloor);
}

// PDF turned back into PostScript by poppler, which paints all its text
// with xyshow.
TEST_F(RealDocuments, ManualPageThroughPdftops) {
  std::string man = std::string(DATA_DIR) + "/../../man/quillon.1";
  std::string text = Shell("groff -man -Tascii -P-cbu -rHY=0 '" + man + "'");
  Shell("groff -man -Tps -rHY=0 '" + man + "' > man.ps && ps2pdf man.ps man.pdf && "
        "pdftops man.pdf back.ps");
  EXPECT_NE(std::string::npos, ReadFile(dir + "/back.ps").find("xyshow"));
  ExpectWords("manual page through pdftops", text, "back.ps");
}

TEST_F(RealDocuments, TextThroughEnscript) {
  std::string text;
  for (int i = 1; i <= 400; ++i)
    text += "Line " + std::to_string(i) + " of plain text, set by another tool: caf\xe9 na\xefve (" +
            std::to_string(i * 37 % 101) + ").\n";
  WriteFile(dir + "/plain.txt", text);
  Shell("enscript -q -X latin1 -f Courier10 -o plain.ps plain.txt");
  ExpectWords("enscript listing", text, "plain.ps");
}

}  // namespace
