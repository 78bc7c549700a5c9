// zemrik run as a batch script runs it: a command line in a fresh directory,
// then the batch file, the console text and the exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/run.h"

namespace {

struct Case {
  const char* name;               // test name
  std::vector<std::string> args;  // after the program name
  std::optional<std::string> base;  // the base name written, nullopt: nothing
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// What an earlier run left: longer than every line below, so a run that
// appends or fails to truncate shows.
const std::string kEarlier = "set zemrik=c:\\an\\earlier\\and\\much\\longer\\name\x1A";

const Case kCases[] = {
    // The documented table.
    {"Plain", {"basename", "report.ps"}, "report"},
    {"DriveAndDirectoryFolded", {"basename", "C:\\DOCS\\PAPER.PS"}, "c:\\docs\\paper"},
    {"OnlyLastExtension", {"basename", "a.b.c"}, "a.b"},
    {"EmptyExtension", {"basename", "name."}, "name"},
    {"SlashIsOrdinary", {"basename", "docs/paper.ps"}, "docs/paper"},
    {"LeadingBlanks", {"basename", "  X.PS"}, "x"},
    {"BackslashBeforeFullStop", {"basename", "c:\\dir.x\\file"}, std::nullopt},
    {"BlankName", {"basename", "   "}, std::nullopt},
    {"EmptyName", {"basename", ""}, std::nullopt},
    {"NameNotGiven", {"basename"}, std::nullopt},

    // The command word.
    {"CapitalCommand", {"BASENAME", "report.ps"}, "report"},
    {"MixedCaseWithBlanks", {" \t BaseName  ", "report.ps"}, "report"},
    {"TrailingTabKeptOnCommand", {"basename\t", "report.ps"}, std::nullopt},
    {"OtherCommand", {"dirname", "report.ps"}, std::nullopt},
    {"LongerCommand", {"basenames", "report.ps"}, std::nullopt},
    {"NoArguments", {}, std::nullopt},
    {"ThirdArgumentIgnored", {"basename", "first.ps", "second.ps"}, "first"},

    // Words beginning with "//" take no position.
    {"ReservedWordsDropped", {"//opt", "basename", "//x", "paper.ps"}, "paper"},
    {"ReservedWordIsNotTheName", {"basename", "//paper.ps"}, std::nullopt},
    {"ReservedWordIsNotTheCommand", {"//basename", "basename", "paper.ps"}, "paper"},
    {"NameMovesToCommand", {"//basename", "paper.ps"}, std::nullopt},
    {"SingleSlashIsAName", {"basename", "/paper.ps"}, "/paper"},

    // No extension and no directory: the whole name.
    {"NoExtension", {"basename", "report"}, "report"},
    {"DriveNoExtension", {"basename", "C:FILE"}, "c:file"},
    {"LeadingFullStopOnly", {"basename", ".profile"}, ".profile"},
    {"FullStopAlone", {"basename", "."}, "."},
    {"TwoFullStops", {"basename", ".."}, "."},
    {"SlashDirectoryNoExtension", {"basename", "docs/report"}, "docs/report"},
    {"BackslashDirectoryNoExtension", {"basename", "c:\\docs\\report"}, std::nullopt},

    // Trimming and folding.
    {"LeadingControlsTrimmed", {"basename", "\r\n\t a.PS"}, "a"},
    {"TrailingSpacesTrimmed", {"basename", "a.ps  "}, "a"},
    {"TrailingTabKept", {"basename", "x\t"}, "x\t"},
    {"TrailingTabKeptBeforeExtension", {"basename", "a\t.ps"}, "a\t"},
    {"InnerBlankKept", {"basename", "my file.ps"}, "my file"},
    {"ControlsOnlyIsBlank", {"basename", "\t\r\n "}, std::nullopt},
    {"UpperHalfNotFolded", {"basename", "\xC4RGER.PS"}, "\xC4rger"},
};

class ZemrikCase : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override { dir_ = MakeTempDir(); }
  void TearDown() override { RemoveTree(dir_); }

  RunResult RunHere() {
    std::vector<std::string> argv = {ZEMRIK};
    for (auto& a : GetParam().args) argv.push_back(a);
    RunOptions options;
    options.cwd = dir_;
    return ::Run(argv, options);
  }

  std::string dir_;
};

TEST_P(ZemrikCase, EmptyDirectory) {
  const Case& c = GetParam();
  RunResult r = RunHere();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  if (c.base) {
    EXPECT_EQ(r.out, "set zemrik=" + *c.base);
    EXPECT_EQ(ReadFile(dir_ + "/zemrik.bat"), "set zemrik=" + *c.base + "\x1A");
    EXPECT_EQ(ListDir(dir_), std::vector<std::string>{"zemrik.bat"});
  } else {
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ListDir(dir_), std::vector<std::string>{});
  }
}

TEST_P(ZemrikCase, EarlierBatchFile) {
  const Case& c = GetParam();
  WriteFile(dir_ + "/zemrik.bat", kEarlier);
  RunResult r = RunHere();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, c.base ? "set zemrik=" + *c.base : "");
  EXPECT_EQ(ReadFile(dir_ + "/zemrik.bat"), c.base ? "set zemrik=" + *c.base + "\x1A" : kEarlier);
  EXPECT_EQ(ListDir(dir_), std::vector<std::string>{"zemrik.bat"});
}

INSTANTIATE_TEST_SUITE_P(Table, ZemrikCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

// Failures that hold for root too, whom directory modes do not stop: a
// directory where the batch file should go cannot be replaced, and /proc
// takes no new files. Nothing may be shown, nothing left behind.
TEST(ZemrikFailure, BatchFileIsADirectory) {
  std::string dir = MakeTempDir();
  std::string batch = dir + "/zemrik.bat";
  ASSERT_TRUE(std::filesystem::create_directory(batch));
  RunOptions options;
  options.cwd = dir;
  RunResult r = ::Run({ZEMRIK, "basename", "report.ps"}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "zemrik: Is a directory\n");
  EXPECT_EQ(ListDir(dir), std::vector<std::string>{"zemrik.bat"});
  EXPECT_EQ(ListDir(batch), std::vector<std::string>{});
  RemoveTree(dir);
}

TEST(ZemrikFailure, DirectoryTakesNoFiles) {
  RunOptions options;
  options.cwd = "/proc";
  RunResult r = ::Run({ZEMRIK, "basename", "report.ps"}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("zemrik: ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.back(), '\n');
  EXPECT_FALSE(Exists("/proc/zemrik.bat"));
}

// The batch file is written, but a console that takes no text is still a
// failure, not a silent success.
TEST(ZemrikFailure, ConsoleFull) {
  std::string dir = MakeTempDir();
  RunOptions options;
  options.cwd = dir;
  RunResult r = ::Run({"sh", "-c", "exec \"$0\" basename report.ps >/dev/full", ZEMRIK}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zemrik: No space left on device\n");
  EXPECT_EQ(ReadFile(dir + "/zemrik.bat"), "set zemrik=report\x1A");
  RemoveTree(dir);
}

}  // namespace
