// The converter's command line, run against a stand-in interpreter that
// records its argument words and plays back a recorded report stream.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "tests/run.h"

namespace {

const std::string kUsage =
    "quillon of May 26, 1995\n"
    "Usage: " QUILLON " [option|file]...\n"
    "Options:\n"
    "  -landscape       rotate 270 degrees\n"
    "  -landscapeOther  rotate 90 degrees\n"
    "  -portrait        don't rotate (default)\n"
    "  -                read from stdin (default if no files specified)\n";

class Driver : public testing::Test {
 protected:
  void SetUp() override {
    dir = MakeTempDir();
    tmp = dir + "/tmp";
    mkdir(tmp.c_str(), 0700);
    log = dir + "/gs.log";
  }
  void TearDown() override { RemoveTree(dir); }

  // Runs the converter with the fake interpreter first on PATH.
  RunResult Quillon(std::vector<std::string> args, RunOptions o = {}) {
    args.insert(args.begin(), QUILLON);
    o.env.push_back({"PATH", std::string(FAKE_GS_DIR) + ":/usr/bin:/bin"});
    o.env.push_back({"TMPDIR", tmp});
    o.env.push_back({"FAKE_GS_LOG", log});
    return ::Run(args, o);
  }

  std::string dir, tmp, log;
};

// One interpreter call's words, with the temporary paths named by role.
std::string CallWords(const std::string& logText, const std::string& tmp) {
  std::string words, line;
  std::istringstream in(logText);
  int temp = 0;
  while (std::getline(in, line)) {
    if (line.rfind(tmp + "/quillon", 0) == 0) line = temp++ ? "rot" : "ocr";
    words += (words.empty() ? "" : "|") + line;
  }
  return words;
}

TEST_F(Driver, OptionsGovernTheFilesAfterThem) {
  // The fake logs only its last call, so each case ends with the call to check;
  // earlier calls are seen through the prelude copies they leave.
  struct Case {
    std::vector<std::string> args;
    std::string lastCall;
  } cases[] = {
      {{}, "@quillon.gs|ocr|-"},
      {{"-landscape"}, "@quillon.gs|ocr|rot|-"},
      {{"-LANDSCAPEOTHER"}, "@quillon.gs|ocr|rot|-"},
      {{"a.ps"}, "@quillon.gs|ocr|--|a.ps"},
      {{"a.ps", "-landscape"}, "@quillon.gs|ocr|--|a.ps"},
      {{"-landscape", "-Portrait", "a.ps"}, "@quillon.gs|ocr|--|a.ps"},
      {{"a.ps", "-landscape", "b.ps"}, "@quillon.gs|ocr|rot|--|b.ps"},
      {{"-", "a.ps"}, "@quillon.gs|ocr|--|a.ps"},
      {{"a.ps", "-"}, "@quillon.gs|ocr|-"},
      {{"name with blanks;|&$x.ps"}, "@quillon.gs|ocr|--|name with blanks;|&$x.ps"},
      {{"-x.ps"}, ""},
  };
  for (const auto& c : cases) {
    unlink(log.c_str());
    RunResult r = Quillon(c.args);
    if (c.lastCall.empty()) {
      EXPECT_EQ(1, r.status);
      continue;
    }
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(c.lastCall, CallWords(ReadFile(log), tmp)) << c.args.size();
    EXPECT_TRUE(ListDir(tmp).empty()) << "temporary files left";
  }
}

TEST_F(Driver, OneJobPerInputInOrder) {
  // Each job's stream is the same page; the output shows how many jobs ran.
  std::string stream = dir + "/page.qs";
  WriteFile(stream, "QP\n");
  RunOptions o;
  o.env.push_back({"FAKE_GS_STREAM", stream});
  struct Case {
    std::vector<std::string> args;
    int jobs;
  } cases[] = {
      {{}, 1}, {{"-"}, 2}, {{"-", "a"}, 2}, {{"a", "-landscape"}, 1}, {{"a", "b", "-", "c"}, 4},
  };
  for (const auto& c : cases) {
    RunResult r = Quillon(c.args, o);
    std::string expected;
    for (int i = 0; i < c.jobs; ++i) expected += "\f\n";
    EXPECT_EQ(expected, r.out) << c.args.size();
  }
}

TEST_F(Driver, UnknownOptionsStopWithUsage) {
  std::string stream = dir + "/page.qs";
  WriteFile(stream, "QP\n");
  RunOptions o;
  o.env.push_back({"FAKE_GS_STREAM", stream});
  for (std::string bad : {"--", "-landscapeO", "-x", "-portraits", "-LANDSCAPE-"}) {
    RunResult r = Quillon({"a.ps", bad, "b.ps"}, o);
    EXPECT_EQ(1, r.status) << bad;
    EXPECT_EQ("\f\n", r.out) << "the first file is converted, the second not: " << bad;
    EXPECT_EQ(kUsage, r.err) << bad;
  }
}

TEST_F(Driver, PreludeFilesHoldTheBundles) {
  Quillon({"-landscape", "a.ps"});
  std::string ocr = ReadFile(log + ".prelude1");
  std::string rot = ReadFile(log + ".prelude2");
  EXPECT_NE(std::string::npos, ocr.find(".setsafe")) << "the job must run locked";
  EXPECT_NE(std::string::npos, rot.find("270"));
  EXPECT_EQ(std::string::npos, rot.find("@ANGLE@"));
  Quillon({"-landscapeOther", "a.ps"});
  EXPECT_NE(std::string::npos, ReadFile(log + ".prelude2").find("90"));
  EXPECT_TRUE(ListDir(tmp).empty());
}

TEST_F(Driver, ResponseFileDirectoryLeadsGsLib) {
  RunOptions o;
  o.env.push_back({"GS_LIB", "/elsewhere"});
  Quillon({"a.ps"}, o);
  std::string env = ReadFile(log + ".env");
  std::string bin = QUILLON;
  bin.erase(bin.rfind('/'));
  EXPECT_EQ("GS_LIB=" + bin + "/:/elsewhere\n", env);
}

TEST_F(Driver, ExitStatus) {
  std::string page = dir + "/page.qs", cut = dir + "/cut.qs", copy = dir + "/copy.qs";
  WriteFile(page, "QP\n");
  WriteFile(cut, "QM 1 0 0 ");
  WriteFile(copy, "QP\nQC\n");
  struct Case {
    const char* what;
    std::string stream, failing;
    int status, signal;
    std::string out, err;
  } cases[] = {
      {"every job ran", page, "0", 0, 0, "\f\n\f\n", ""},
      {"an interpreter failed", page, "1", 1, 0, "\f\n\f\n", ""},
      {"stream cut inside a directive", cut, "0", 1, 0, "", ""},
      {"malformed stream", copy, "0", -1, SIGABRT, "\f\n", "unexpected copypage"},
  };
  for (const auto& c : cases) {
    RunOptions o;
    o.env.push_back({"FAKE_GS_STREAM", c.stream});
    o.env.push_back({"FAKE_GS_STATUS", c.failing});
    RunResult r = Quillon({"a.ps", "b.ps"}, o);
    EXPECT_EQ(c.status, r.status) << c.what;
    EXPECT_EQ(c.signal, r.signal) << c.what;
    EXPECT_EQ(c.out, r.out) << c.what;
    EXPECT_EQ(c.err, r.err) << c.what;
    EXPECT_TRUE(ListDir(tmp).empty()) << c.what << ": temporary files left";
  }
}

TEST_F(Driver, SystemFailuresAreReported) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> env;
    std::string err;
  } cases[] = {
      {"no interpreter", {{"PATH", "/nonexistent"}}, QUILLON ": No such file or directory\n"},
      {"no temporary directory", {{"TMPDIR", "/nonexistent"}}, QUILLON ": No such file or directory\n"},
  };
  for (const auto& c : cases) {
    RunOptions o;
    std::vector<std::string> args = {QUILLON, "a.ps", "b.ps"};
    o.env = {{"TMPDIR", tmp}, {"PATH", std::string(FAKE_GS_DIR)}};
    for (auto& e : c.env) o.env.push_back(e);
    RunResult r = ::Run(args, o);
    EXPECT_EQ(1, r.status) << c.what;
    EXPECT_EQ(c.err, r.err) << c.what;
    EXPECT_TRUE(ListDir(tmp).empty()) << c.what;
  }
}

bool Alive(pid_t pid) {
  return kill(pid, 0) == 0;
}

TEST_F(Driver, SignalsStopTheJobAndClean) {
  for (int signo : {SIGINT, SIGHUP, SIGTERM}) {
    std::string pidFile = dir + "/gs.pid";
    unlink(pidFile.c_str());
    pid_t pid = fork();
    if (pid == 0) {
      setenv("PATH", (std::string(FAKE_GS_DIR) + ":/usr/bin:/bin").c_str(), 1);
      setenv("TMPDIR", tmp.c_str(), 1);
      setenv("FAKE_GS_PID", pidFile.c_str(), 1);
      setenv("FAKE_GS_SLEEP", "60", 1);
      execl(QUILLON, QUILLON, "a.ps", nullptr);
      _exit(127);
    }
    for (int i = 0; i < 500 && ReadFile(pidFile).empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    pid_t child = std::atoi(ReadFile(pidFile).c_str());
    ASSERT_GT(child, 0);
    EXPECT_FALSE(ListDir(tmp).empty());
    kill(pid, signo);
    int status;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << signo;
    EXPECT_EQ(128 + signo, WEXITSTATUS(status));
    EXPECT_TRUE(ListDir(tmp).empty()) << "signal " << signo;
    EXPECT_FALSE(Alive(child)) << "interpreter left running after signal " << signo;
  }
}

TEST_F(Driver, ClosedOutputStopsTheJobAndCleans) {
  std::string stream = dir + "/pages.qs", pidFile = dir + "/gs.pid";
  std::string pages;
  for (int i = 0; i < 100000; ++i) pages += "QP\n";
  WriteFile(stream, pages);
  int out[2];
  ASSERT_EQ(0, pipe(out));
  close(out[0]);  // nobody reads the text
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    setenv("PATH", (std::string(FAKE_GS_DIR) + ":/usr/bin:/bin").c_str(), 1);
    setenv("TMPDIR", tmp.c_str(), 1);
    setenv("FAKE_GS_STREAM", stream.c_str(), 1);
    setenv("FAKE_GS_PID", pidFile.c_str(), 1);
    signal(SIGPIPE, SIG_DFL);
    execl(QUILLON, QUILLON, "a.ps", nullptr);
    _exit(127);
  }
  close(out[1]);
  int status;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(128 + SIGPIPE, WEXITSTATUS(status));
  EXPECT_TRUE(ListDir(tmp).empty());
  pid_t child = std::atoi(ReadFile(pidFile).c_str());
  EXPECT_FALSE(child > 0 && Alive(child));
}

TEST(RealInterpreter, ConvertsStandardInput) {
  RunOptions o;
  o.input = "/Times-Roman findfont 12 scalefont setfont 72 720 moveto (Hello, world) show showpage\n";
  RunResult r = ::Run({QUILLON}, o);
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ("Hello, world\n\f\n", r.out);
}

TEST(RealInterpreter, MissingFileFailsButOthersConvert) {
  std::string d = MakeTempDir();
  WriteFile(d + "/a.ps", "/Courier findfont 10 scalefont setfont 72 720 moveto (page) show showpage\n");
  RunResult r = ::Run({QUILLON, d + "/missing.ps", d + "/a.ps"});
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("page\n\f\n", r.out);
  EXPECT_NE(std::string::npos, r.err.find("missing.ps")) << r.err;
  RemoveTree(d);
}

}  // namespace
