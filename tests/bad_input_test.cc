// Bad input through the real interpreter: what the user sees, the exit
// status, and that no temporary file and no interpreter outlives the run.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <random>
#include <thread>

#include "tests/run.h"

namespace {

const std::string kFont = "/Times-Roman findfont 12 scalefont setfont\n";

// Interpreters started for one of our runs: their temporary directory lies
// in that run's TMPDIR.
int ProcessesMentioning(const std::string& tmp) {
  int found = 0;
  DIR* proc = opendir("/proc");
  while (dirent* e = readdir(proc)) {
    if (!isdigit(static_cast<unsigned char>(e->d_name[0]))) continue;
    std::string env = ReadFile(std::string("/proc/") + e->d_name + "/environ");
    if (env.find("TMPDIR=" + tmp + "/") != std::string::npos) ++found;
  }
  closedir(proc);
  return found;
}

// What the converter writes in front of each message about a document.
std::string Says(const std::string& name) {
  return std::string(QUILLON) + ": " + name + ": ";
}

// Every line of err is about the document named.
void ExpectAllAbout(const std::string& name, const std::string& err) {
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);)
    EXPECT_EQ(0u, line.rfind(Says(name), 0)) << line;
  EXPECT_TRUE(err.empty() || err.back() == '\n') << err;
}

class BadInput : public testing::Test {
 protected:
  void SetUp() override {
    dir = MakeTempDir();
    tmp = dir + "/tmp";
    mkdir(tmp.c_str(), 0700);
  }
  void TearDown() override { RemoveTree(dir); }

  void ExpectNothingLeft(const std::string& what) {
    EXPECT_TRUE(ListDir(tmp).empty()) << what << ": temporary files left";
    EXPECT_EQ(0, ProcessesMentioning(tmp)) << what << ": interpreter left running";
  }

  std::string dir, tmp;
};

TEST_F(BadInput, Documents) {
  std::string random;
  std::mt19937 gen(7);
  for (int i = 0; i < 4096; ++i) random += static_cast<char>(gen());
  mkdir((dir + "/folder.ps").c_str(), 0700);
  struct Case {
    const char* name;
    std::string content;  // written to NAME unless empty and no file wanted
    bool create;
    int status;
    std::string out;
    std::string errHas;  // what the user is told about NAME on standard error
  } cases[] = {
      {"missing.ps", "", false, 1, "", "No such file or directory\n"},
      {"folder.ps", "", false, 1, "", "Is a directory\n"},
      {"empty.ps", "", true, 0, "", ""},
      {"random.ps", random, true, 1, "", "Error: /"},
      {"truncated.ps", kFont + "72 720 moveto (first) show showpage\n72 700 moveto (sec", true, 1,
       "first\n\f\n", "Error: /syntaxerror"},
      {"error-page2.ps",
       kFont + "72 720 moveto (one) show showpage\n72 720 moveto (two) show foo showpage\n", true,
       1, "one\n\f\ntwo\n", "Error: /undefined in foo"},
      {"prints-directives.ps",
       "(QC\\nQP\\nQS 1 0 0 1 a 0 0 \\nQE -1 0 \\n) print flush\n" + kFont +
           "72 720 moveto (real) show (%stdout) (w) file (QC\\n) writestring showpage\n",
       true, 0, "real\n\f\n", "QC\n" + Says("prints-directives.ps") + "QP\n"},
      // A device's page output to the interpreter's standard output.
      {"txtwrite-stdout.ps",
       "<< /OutputDevice /txtwrite /OutputFile (-) >> setpagedevice\n" + kFont +
           "0 720 moveto (QC) show 72 700 moveto (text) show showpage\n",
       true, 0, "QC\ntext\n\f\n", ""},
      // Opened as a file, never as a pipe.
      {"%pipe%touch HACKED;.ps", kFont + "72 720 moveto (text) show showpage\n", true, 0,
       "text\n\f\n", ""},
  };
  for (const auto& c : cases) {
    if (c.create) WriteFile(dir + "/" + c.name, c.content);
    RunOptions o;
    o.env = {{"TMPDIR", tmp}};
    o.cwd = dir;
    RunResult r = ::Run({QUILLON, c.name}, o);
    EXPECT_EQ(c.status, r.status) << c.name << "\n" << r.err;
    EXPECT_EQ(c.out, r.out) << c.name;
    if (c.errHas.empty())
      EXPECT_EQ("", r.err) << c.name;
    else
      EXPECT_NE(std::string::npos, r.err.find(Says(c.name) + c.errHas)) << c.name << "\n" << r.err;
    ExpectAllAbout(c.name, r.err);
    EXPECT_FALSE(Exists(dir + "/HACKED")) << c.name;
    ExpectNothingLeft(c.name);
  }
}

TEST_F(BadInput, UnwritableTemporaryDirectory) {
  std::string file = dir + "/not-a-dir";
  WriteFile(file, "");
  RunOptions o;
  o.env = {{"TMPDIR", file}};
  o.input = kFont + "72 720 moveto (x) show showpage\n";
  RunResult r = ::Run({QUILLON}, o);
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("", r.out);
  EXPECT_EQ(Says("-") + "temporary directory " + file + ": Not a directory\n", r.err);
}

TEST_F(BadInput, DocumentThatNeverEndsIsInterrupted) {
  std::string doc = dir + "/forever.ps";
  WriteFile(doc, kFont + "72 720 moveto (before) show { } loop\n");
  for (int signo : {SIGINT, SIGTERM}) {
    pid_t pid = fork();
    if (pid == 0) {
      setenv("TMPDIR", tmp.c_str(), 1);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      execl(QUILLON, QUILLON, doc.c_str(), nullptr);
      _exit(127);
    }
    // Wait until the interpreter runs the document.
    for (int i = 0; i < 1000 && ProcessesMentioning(tmp) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_FALSE(ListDir(tmp).empty());
    kill(pid, signo);
    int status;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << signo;
    EXPECT_EQ(128 + signo, WEXITSTATUS(status));
    ExpectNothingLeft("signal " + std::to_string(signo));
  }
}

}  // namespace
