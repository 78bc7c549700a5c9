// zemrik run as a batch script runs it: a command line in a fresh directory,
// then the batch file, the console text and the exit status.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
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

    // What the interpreter would act on is refused only where it is written.
    {"UnsafeOnlyInExtension", {"basename", "report.p&s"}, "report"},
    {"PercentOnlyInExtension", {"basename", "report.%x%"}, "report"},
    {"UnsafeBeforeBackslashFirst", {"basename", "c:\\a&b\\file"}, std::nullopt},
    {"InnerTabIsLiteral", {"basename", "a\tb.ps"}, "a\tb"},
    {"OtherPunctuationIsLiteral", {"basename", "a=b;c,d*e?f@g#h$i~j`k'l+m[n]{o}.ps"},
     "a=b;c,d*e?f@g#h$i~j`k'l+m[n]{o}"},
    {"SlashWithoutQuestionMark", {"basename", "a/b?.ps"}, "a/b?"},
    {"TopByte", {"basename", "\xFF.ps"}, "\xFF"},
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

// Names whose base name the command interpreter would not take as the
// variable's text: a message, status 1, and no batch file written or touched.
struct Refused {
  const char* name;
  std::string file;
  const char* what;  // as the message names it
};

void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

const Refused kRefused[] = {
    {"SecondCommand", "x & del /q c:\\*.* & rem .ps", "\"&\""},
    {"Pipe", "a|more.ps", "\"|\""},
    {"RedirectIn", "a<con.ps", "\"<\""},
    {"RedirectOut", "a>nul.ps", "\">\""},
    {"Escape", "a^.ps", "\"^\""},
    {"OpenParenthesis", "a(b.ps", "\"(\""},
    {"CloseParenthesis", "a)b.ps", "\")\""},
    {"Quote", "a\" & rem \".ps", "\"\"\""},
    {"PercentExpansion", "%PATH%.ps", "\"%\""},
    {"LonePercent", "100%.ps", "\"%\""},
    {"DelayedExpansion", "!PATH!.ps", "\"!\""},
    {"HelpSwitch", "a/?.ps", "\"/?\""},
    {"CarriageReturn", "a\rdel x.ps", "byte 0x0D"},
    {"LineFeed", "a\ndel x.ps", "byte 0x0A"},
    {"LineEndThenCommand", "a\r\ndel /q c:\\*.*\r\nrem .ps", "byte 0x0D"},
    {"TrailingCarriageReturnKeptByTrim", "a\r", "byte 0x0D"},
    {"TrailingLineFeedKeptByTrim", "a\n", "byte 0x0A"},
    {"EndOfFileMark", "a\x1A" "b.ps", "byte 0x1A"},
    {"TerminalEscape", "a\x1B]0;title\a.ps", "byte 0x1B"},
    {"Bell", "a\a.ps", "byte 0x07"},
    {"Delete", "a\x7F.ps", "byte 0x7F"},
    {"FirstUnsafeNamed", "a%b&c.ps", "\"%\""},
};

class ZemrikRefused : public testing::TestWithParam<Refused> {
 protected:
  void SetUp() override { dir_ = MakeTempDir(); }
  void TearDown() override { RemoveTree(dir_); }

  void ExpectRefused() {
    RunOptions options;
    options.cwd = dir_;
    RunResult r = ::Run({ZEMRIK, "basename", GetParam().file}, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("zemrik: ") + GetParam().what +
                         " in the base name is not safe in a batch file\n");
  }

  std::string dir_;
};

TEST_P(ZemrikRefused, EmptyDirectory) {
  ExpectRefused();
  EXPECT_EQ(ListDir(dir_), std::vector<std::string>{});
}

TEST_P(ZemrikRefused, EarlierBatchFile) {
  WriteFile(dir_ + "/zemrik.bat", kEarlier);
  ExpectRefused();
  EXPECT_EQ(ReadFile(dir_ + "/zemrik.bat"), kEarlier);
  EXPECT_EQ(ListDir(dir_), std::vector<std::string>{"zemrik.bat"});
}

INSTANTIATE_TEST_SUITE_P(Table, ZemrikRefused, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<Refused>& info) {
                           return std::string(info.param.name);
                         });

// Every signal that ends zemrik by default, arriving while the temporary
// file holds half the line: it still ends zemrik, by that signal, with the
// earlier batch file whole and no temporary file left.
std::vector<int> EndingSignals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                              SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                              SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF,
                              SIGIO,   SIGPWR,  SIGSYS};
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) signals.push_back(s);
  return signals;
}

class ZemrikSignal : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir();
    WriteFile(dir_ + "/zemrik.bat", kEarlier);
  }
  void TearDown() override { RemoveTree(dir_); }

  RunResult RunSignalled(bool ignored) {
    RunOptions options;
    options.cwd = dir_;
    options.env = {{"LD_PRELOAD", SIGNAL_SHIM}, {"ZEMRIK_TEST_SIGNAL", std::to_string(GetParam())}};
    if (ignored) options.env.push_back({"ZEMRIK_TEST_SIGNAL_IGNORED", "1"});
    return ::Run({ZEMRIK, "basename", "report.ps"}, options);
  }

  std::string dir_;
};

TEST_P(ZemrikSignal, EndsBySignalLeavingNoTemporary) {
  RunResult r = RunSignalled(false);
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.signal, GetParam());
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(dir_ + "/zemrik.bat"), kEarlier);
  EXPECT_EQ(ListDir(dir_), std::vector<std::string>{"zemrik.bat"});
}

// A signal ignored by the caller, as nohup leaves SIGHUP, stays ignored.
TEST_P(ZemrikSignal, IgnoredByCallerStaysIgnored) {
  RunResult r = RunSignalled(true);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "set zemrik=report");
  EXPECT_EQ(ReadFile(dir_ + "/zemrik.bat"), "set zemrik=report\x1A");
  EXPECT_EQ(ListDir(dir_), std::vector<std::string>{"zemrik.bat"});
}

INSTANTIATE_TEST_SUITE_P(Table, ZemrikSignal, testing::ValuesIn(EndingSignals()),
                         [](const testing::TestParamInfo<int>& info) {
                           const char* name = sigabbrev_np(info.param);
                           if (name) return std::string(name);
                           return "RT" + std::to_string(info.param - SIGRTMIN);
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

// A file size limit is a write error with its message, not a silent death;
// the earlier batch file stays whole.
TEST(ZemrikFailure, FileSizeLimit) {
  std::string dir = MakeTempDir();
  WriteFile(dir + "/zemrik.bat", kEarlier);
  RunOptions options;
  options.cwd = dir;
  RunResult r =
      ::Run({"sh", "-c", "ulimit -f 0 && exec \"$0\" basename report.ps", ZEMRIK}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "zemrik: File too large\n");
  EXPECT_EQ(ReadFile(dir + "/zemrik.bat"), kEarlier);
  EXPECT_EQ(ListDir(dir), std::vector<std::string>{"zemrik.bat"});
  RemoveTree(dir);
}

}  // namespace
