// The converter's command line, run against a stand-in interpreter that
// records its argument words and plays back a recorded report stream.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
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
    "  -                read from stdin (default if no files specified)\n"
    "  -utf8            files after it in UTF-8 (default in a UTF-8 locale)\n"
    "  -latin1          files after it in ISO Latin-1 (default otherwise)\n"
    "  -layout          files after it laid out as on the page\n"
    "  -nolayout        files after it as words and lines (default)\n";

const std::string kBin = std::string(QUILLON).substr(0, std::string(QUILLON).rfind('/'));

// What the converter writes in front of each message about a document.
std::string Says(const std::string& name) {
  return std::string(QUILLON) + ": " + name + ": ";
}

class Driver : public testing::Test {
 protected:
  void SetUp() override {
    dir = MakeTempDir();
    tmp = dir + "/tmp";
    mkdir(tmp.c_str(), 0700);
    log = dir + "/gs.log";
    // Each document holds its own name, so the fake's copy shows which it got.
    for (std::string name : {"a.ps", "b.ps", "c.ps"}) WriteFile(dir + "/" + name, name);
  }
  void TearDown() override { RemoveTree(dir); }

  // Runs the converter in dir with the fake interpreter first on PATH.
  RunResult Quillon(std::vector<std::string> args, RunOptions o = {}) {
    args.insert(args.begin(), QUILLON);
    o.env.push_back({"PATH", std::string(FAKE_GS_DIR) + ":/usr/bin:/bin"});
    o.env.push_back({"TMPDIR", tmp});
    o.env.push_back({"FAKE_GS_LOG", log});
    if (o.cwd.empty()) o.cwd = dir;
    return ::Run(args, o);
  }

  // The last interpreter call's words; the files it was handed are named by
  // their contents: "ocr", "rot", or the document's own text.
  std::string CallWords() {
    std::string words, line;
    std::istringstream in(ReadFile(log));
    int file = 0;
    while (std::getline(in, line)) {
      if (line == "@" + kBin + "/quillon.gs") line = "@BIN/quillon.gs";
      if (line.rfind("/dev/fd/", 0) == 0) {
        std::string held = ReadFile(log + ".file" + std::to_string(++file));
        line = held.find("/reportFile") != std::string::npos ? "ocr"
               : held.find("Page rotation prelude") != std::string::npos ? "rot"
                                                                        : held;
      }
      words += (words.empty() ? "" : "|") + line;
    }
    return words;
  }

  std::string dir, tmp, log;
};

TEST_F(Driver, OptionsGovernTheFilesAfterThem) {
  // The fake logs only its last call, so each case ends with the call to check.
  const std::string odd[] = {"name with blanks;|&$x.ps", "%pipe%id>HACKED;.ps", "@x.ps"};
  for (auto& name : odd) WriteFile(dir + "/" + name, name);
  struct Case {
    std::vector<std::string> args;
    std::string lastCall;
  } cases[] = {
      {{}, "@BIN/quillon.gs|ocr|-"},
      {{"-landscape"}, "@BIN/quillon.gs|ocr|rot|-"},
      {{"-LANDSCAPEOTHER"}, "@BIN/quillon.gs|ocr|rot|-"},
      {{"a.ps"}, "@BIN/quillon.gs|ocr|--|a.ps"},
      {{"a.ps", "-landscape"}, "@BIN/quillon.gs|ocr|--|a.ps"},
      {{"-landscape", "-Portrait", "a.ps"}, "@BIN/quillon.gs|ocr|--|a.ps"},
      {{"a.ps", "-landscape", "b.ps"}, "@BIN/quillon.gs|ocr|rot|--|b.ps"},
      {{"-landscapeOther", dir + "/b.ps"}, "@BIN/quillon.gs|ocr|rot|--|b.ps"},
      {{"-", "a.ps"}, "@BIN/quillon.gs|ocr|--|a.ps"},
      {{"a.ps", "-"}, "@BIN/quillon.gs|ocr|-"},
      // Names reach the interpreter as files only, never as words it reads.
      {{odd[0]}, "@BIN/quillon.gs|ocr|--|" + odd[0]},
      {{"-landscape", odd[1]}, "@BIN/quillon.gs|ocr|rot|--|" + odd[1]},
      {{odd[2]}, "@BIN/quillon.gs|ocr|--|" + odd[2]},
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
    EXPECT_EQ(c.lastCall, CallWords()) << c.args.size();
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
      {{}, 1}, {{"-"}, 2}, {{"-", "a.ps"}, 2}, {{"a.ps", "-landscape"}, 1},
      {{"a.ps", "b.ps", "-", "c.ps"}, 4},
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

// The preludes are sealed memory files: there is no prelude file anywhere
// for a job to find, and the interpreter holds no descriptor of ours but
// the ones it is given.
TEST_F(Driver, InterpreterGetsItsPreludesAndNothingElse) {
  Quillon({"-landscape", "a.ps"});
  EXPECT_NE(std::string::npos, ReadFile(log + ".file1").find(".setsafe")) << "the job must run locked";
  std::string rot = ReadFile(log + ".file2");
  EXPECT_NE(std::string::npos, rot.find("270"));
  EXPECT_EQ(std::string::npos, rot.find("@ANGLE@"));
  Quillon({"-landscapeOther", "a.ps"});
  EXPECT_NE(std::string::npos, ReadFile(log + ".file2").find("90"));
  EXPECT_TRUE(ListDir(tmp).empty());

  // Descriptor -> what it is, from lines "3 -> pipe:[123]".
  std::map<int, std::string> fds;
  std::istringstream in(ReadFile(log + ".fds"));
  for (std::string line; std::getline(in, line);) {
    size_t arrow = line.find(" -> ");
    if (arrow == std::string::npos) continue;
    fds[std::atoi(line.c_str())] = line.substr(arrow + 4);
  }
  EXPECT_EQ("/dev/null", fds[1]);
  EXPECT_EQ(0u, fds[2].rfind("pipe:", 0)) << fds[2];
  EXPECT_EQ(0u, fds[3].rfind("pipe:", 0)) << fds[3];
  EXPECT_EQ(0u, fds[4].rfind("/memfd:quillon-prelude", 0)) << fds[4];
  EXPECT_EQ(0u, fds[5].rfind("/memfd:quillon-prelude", 0)) << fds[5];
  EXPECT_EQ(dir + "/a.ps", fds[6]);
  // Neither our ends of the pipes nor any other file of ours came along.
  int memory = 0;
  for (auto& [fd, target] : fds) {
    memory += target.find("memfd:") != std::string::npos;
    for (int given : {2, 3, 6})
      EXPECT_TRUE(fd == given || target != fds[given]) << fd << " " << target;
  }
  EXPECT_EQ(2, memory) << ReadFile(log + ".fds");
}

// The job's temporary area is a new empty directory of its own; GS_LIB is
// the user's.
TEST_F(Driver, InterpreterEnvironment) {
  RunOptions o;
  o.env.push_back({"GS_LIB", "/elsewhere"});
  o.env.push_back({"TEMP", "/tmp"});
  Quillon({"a.ps"}, o);
  std::map<std::string, std::string> env;
  std::istringstream in(ReadFile(log + ".env"));
  for (std::string line; std::getline(in, line);)
    env[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
  EXPECT_EQ("/elsewhere", env["GS_LIB"]);
  const std::string own = env["TMPDIR"];
  EXPECT_EQ(0u, own.rfind(tmp + "/quillon", 0)) << own;
  EXPECT_EQ(own, env["TEMP"]);
  EXPECT_EQ(own, env["TMP"]);
  EXPECT_FALSE(Exists(own));
}

TEST_F(Driver, ExitStatusAndMessages) {
  std::string page = dir + "/page.qs", cut = dir + "/cut.qs", copy = dir + "/copy.qs";
  WriteFile(page, "QP\n");
  WriteFile(cut, "QP\nQM 1 0 0 ");
  WriteFile(copy, "QP\nQM -1 \n");
  const std::string a = Says("a.ps"), b = Says("b.ps");
  struct Case {
    const char* what;
    std::string stream;
    std::vector<std::pair<std::string, std::string>> env;
    int status;
    std::string out, err;
  } cases[] = {
      {"every job ran", page, {}, 0, "\f\n\f\n", ""},
      {"an interpreter failed", page, {{"FAKE_GS_STATUS", "1"}}, 1, "\f\n\f\n", ""},
      {"stream cut inside a directive", cut, {}, 1, "\f\n\f\n",
       a + "the interpreter's report ends inside a directive\n" +
           b + "the interpreter's report ends inside a directive\n"},
      {"malformed stream", copy, {}, 1, "\f\n",
       a + "malformed report from the interpreter: negative metric number\n"},
      {"interpreter killed between directives", page, {{"FAKE_GS_KILL", "KILL"}}, 1, "\f\n\f\n",
       a + "interpreter killed by signal 9 (Killed)\n" + b +
           "interpreter killed by signal 9 (Killed)\n"},
      {"interpreter killed inside a directive", cut, {{"FAKE_GS_KILL", "SEGV"}}, 1, "\f\n\f\n",
       a + "interpreter killed by signal 11 (Segmentation fault)\n" + b +
           "interpreter killed by signal 11 (Segmentation fault)\n"},
      {"the interpreter's own messages", page, {{"FAKE_GS_ERR", "one\\n\\ntwo"}}, 0, "\f\n\f\n",
       a + "one\n" + a + "\n" + a + "two\n" + b + "one\n" + b + "\n" + b + "two\n"},
  };
  for (const auto& c : cases) {
    RunOptions o;
    o.env = c.env;
    o.env.push_back({"FAKE_GS_STREAM", c.stream});
    RunResult r = Quillon({"a.ps", "b.ps"}, o);
    EXPECT_EQ(c.status, r.status) << c.what;
    EXPECT_EQ(0, r.signal) << c.what;
    EXPECT_EQ(c.out, r.out) << c.what;
    EXPECT_EQ(c.err, r.err) << c.what;
    EXPECT_TRUE(ListDir(tmp).empty()) << c.what << ": temporary files left";
  }
}

TEST_F(Driver, FailuresNameWhatFailed) {
  mkdir((dir + "/folder.ps").c_str(), 0700);
  std::string page = dir + "/page.qs";
  WriteFile(page, "QP\n");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    int status;
    std::string out, err;
  } cases[] = {
      {"no interpreter", {"a.ps", "b.ps"}, {{"PATH", "/nonexistent"}}, 1, "",
       Says("a.ps") + "cannot run gs: No such file or directory\n"},
      {"no temporary directory", {"a.ps", "b.ps"}, {{"TMPDIR", "/nonexistent"}}, 1, "",
       Says("a.ps") + "temporary directory /nonexistent: No such file or directory\n"},
      {"standard input, no temporary directory", {}, {{"TMPDIR", "/nonexistent"}}, 1, "",
       Says("-") + "temporary directory /nonexistent: No such file or directory\n"},
      // The later files are still converted.
      {"missing document", {"missing.ps", "a.ps"}, {}, 1, "\f\n",
       Says("missing.ps") + "No such file or directory\n"},
      {"directory", {"folder.ps", "a.ps"}, {}, 1, "\f\n", Says("folder.ps") + "Is a directory\n"},
  };
  for (const auto& c : cases) {
    RunOptions o;
    o.env = {{"TMPDIR", tmp},
             {"PATH", std::string(FAKE_GS_DIR) + ":/usr/bin:/bin"},
             {"FAKE_GS_STREAM", page}};
    for (auto& e : c.env) o.env.push_back(e);
    o.cwd = dir;
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), QUILLON);
    RunResult r = ::Run(args, o);
    EXPECT_EQ(c.status, r.status) << c.what;
    EXPECT_EQ(c.out, r.out) << c.what;
    EXPECT_EQ(c.err, r.err) << c.what;
    EXPECT_TRUE(ListDir(tmp).empty()) << c.what;
  }
}

// A copied binary without its response file stops: one in the working
// directory is never taken instead.
TEST_F(Driver, ResponseFileComesOnlyFromBesideTheBinary) {
  mkdir((dir + "/bin").c_str(), 0700);
  std::filesystem::copy_file(QUILLON, dir + "/bin/quillon");
  chmod((dir + "/bin/quillon").c_str(), 0700);
  WriteFile(dir + "/quillon.gs", "-dNOSAFER\n");
  RunOptions o;
  o.env = {{"PATH", std::string(FAKE_GS_DIR) + ":/usr/bin:/bin"}, {"TMPDIR", tmp},
           {"FAKE_GS_LOG", log}};
  o.cwd = dir;
  RunResult r = ::Run({dir + "/bin/quillon", "a.ps", "b.ps"}, o);
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(dir + "/bin/quillon: a.ps: cannot find its response file quillon.gs\n", r.err);
  EXPECT_FALSE(Exists(log)) << "no interpreter may run";
  EXPECT_TRUE(ListDir(tmp).empty());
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
      execl(QUILLON, QUILLON, (dir + "/a.ps").c_str(), nullptr);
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
    execl(QUILLON, QUILLON, (dir + "/a.ps").c_str(), nullptr);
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

// Standard output that takes no text: the first failed write stops the job
// at once, with a message and status 1, and no later file is converted.
TEST_F(Driver, UnwritableOutputIsReported) {
  std::string few = dir + "/few.qs", endless = dir + "/endless.qs", errFile = dir + "/err";
  WriteFile(few, "QP\n");
  std::string pages;
  for (int i = 0; i < 100000; ++i) pages += "QP\n";
  WriteFile(endless, pages);
  struct Case {
    const char* what;
    const char* out;  // nullptr: closed
    std::string stream, sleep;
    std::string err;
  } cases[] = {
      {"full, written at the job's end", "/dev/full", few, "",
       Says(dir + "/a.ps") + "cannot write standard output: No space left on device\n"},
      {"full, while the interpreter still runs", "/dev/full", endless, "600",
       Says(dir + "/a.ps") + "cannot write standard output: No space left on device\n"},
      {"closed", nullptr, few, "",
       Says(dir + "/a.ps") + "cannot write standard output: Bad file descriptor\n"},
  };
  for (const auto& c : cases) {
    std::string pidFile = dir + "/gs.pid";
    unlink(pidFile.c_str());
    pid_t pid = fork();
    if (pid == 0) {
      int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(err, 2);
      if (c.out) {
        int fd = open(c.out, O_WRONLY);
        dup2(fd, 1);
      } else {
        close(1);
      }
      setenv("PATH", (std::string(FAKE_GS_DIR) + ":/usr/bin:/bin").c_str(), 1);
      setenv("TMPDIR", tmp.c_str(), 1);
      setenv("FAKE_GS_STREAM", c.stream.c_str(), 1);
      setenv("FAKE_GS_PID", pidFile.c_str(), 1);
      if (!c.sleep.empty()) setenv("FAKE_GS_SLEEP", c.sleep.c_str(), 1);
      execl(QUILLON, QUILLON, (dir + "/a.ps").c_str(), (dir + "/b.ps").c_str(), nullptr);
      _exit(127);
    }
    // A converter that goes on waiting for the interpreter is stopped here.
    int status = 0;
    for (int i = 0; i < 1000 && waitpid(pid, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (kill(pid, SIGKILL) == 0) {
      waitpid(pid, &status, 0);
      ADD_FAILURE() << c.what << ": still running";
    }
    ASSERT_TRUE(WIFEXITED(status)) << c.what;
    EXPECT_EQ(1, WEXITSTATUS(status)) << c.what;
    EXPECT_EQ(c.err, ReadFile(errFile)) << c.what;
    EXPECT_TRUE(ListDir(tmp).empty()) << c.what;
    pid_t child = std::atoi(ReadFile(pidFile).c_str());
    EXPECT_FALSE(child > 0 && Alive(child)) << c.what;
  }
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
