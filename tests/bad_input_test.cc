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
#include <filesystem>
#include <fstream>
#include <sstream>
#include <random>
#include <thread>

#include "tests/run.h"

namespace {

const std::string kFont = "/Times-Roman findfont 12 scalefont setfont\n";

// Interpreters started for one of our runs: their temporary directory is,
// or lies in, that run's TMPDIR.
// Stops them, given stop.
int ProcessesMentioning(const std::string& tmp, bool stop = false) {
  int found = 0;
  DIR* proc = opendir("/proc");
  while (dirent* e = readdir(proc)) {
    if (!isdigit(static_cast<unsigned char>(e->d_name[0]))) continue;
    std::string env = ReadFile(std::string("/proc/") + e->d_name + "/environ");
    std::string var = "TMPDIR=" + tmp;
    if (env.find(var + '/') == std::string::npos && env.find(var + '\0') == std::string::npos)
      continue;
    ++found;
    if (stop) kill(std::atoi(e->d_name), SIGKILL);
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
  void TearDown() override {
    ProcessesMentioning(tmp, true);
    RemoveTree(dir);
  }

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
  // A Type 3 font whose glyph procedure clears the stack and ends the page.
  const std::string careless =
      "/Careless 10 dict dup begin /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def\n"
      "/FontBBox [0 0 500 700] def /Encoding StandardEncoding def\n"
      "/BuildChar { clear 500 0 setcharwidth showpage } def end definefont pop\n";
  // Text painted again and again at one spot: one word, written in parts
  // of 64 KiB.
  // The numbers 1 to 200000 at one spot: a word is written whenever the
  // next number would take it past 64 KiB.
  std::string spot, word;
  for (int i = 1; i <= 200000; ++i) {
    std::string n = std::to_string(i);
    if (word.size() + n.size() > 65536) {
      spot += word + " ";
      word.clear();
    }
    word += n;
  }
  spot += word + "\n\f\n";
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
      {"getenv.ps", kFont + "72 720 moveto (HOME) getenv show showpage\n", true, 1, "",
       "Error: /undefined in getenv"},
      {"far-text.ps", kFont + "3e7 3e7 moveto (far) show 72 720 moveto (near) show showpage\n",
       true, 0, "far\nnear\n\f\n", ""},
      {"caught-error.ps",
       kFont + "72 720 moveto { 1e30 1e30 scale (probe) show } stopped pop\n"
               "initmatrix 72 700 moveto (after) show showpage\n",
       true, 0, "probe after\n\f\n", ""},
      {"careless-glyphs.ps",
       careless + "/Careless findfont 10 scalefont setfont 72 720 moveto (ab) show\n" + kFont +
           "72 700 moveto (after) show showpage\n",
       true, 0, "ab\n\f\n\f\nafter\n\f\n", ""},
      // The same string painted again at its spot is there once; other
      // strings there join up to the longest word.
      {"same-spot.ps", kFont + "1 1 200000 { pop 72 720 moveto (x) show } for showpage\n", true, 0,
       "x\n\f\n", ""},
      {"one-spot.ps",
       kFont + "1 1 200000 { 72 720 moveto 10 string cvs show } for showpage\n",
       true, 0, spot, ""},
      {"prints-directives.ps",
       "(QC\\nQP\\nQS 1 0 0 1 a 0 0 \\nQE -1 0 \\n) print flush\n" + kFont +
           "72 720 moveto (real) show (%stdout) (w) file (QC\\n) writestring showpage\n",
       true, 0, "real\n\f\n", "QC\n" + Says("prints-directives.ps") + "QP\n"},
      // A device's page output to the interpreter's standard output.
      {"txtwrite-stdout.ps",
       "<< /OutputDevice /txtwrite /OutputFile (-) >> setpagedevice\n" + kFont +
           "0 720 moveto (QC) show 72 700 moveto (text) show showpage\n",
       true, 0, "QC\ntext\n\f\n", ""},
      // ... or to the report stream's own descriptor, by name.
      {"txtwrite-report.ps",
       "<< /OutputDevice /txtwrite /OutputFile (/dev/fd/3) >> setpagedevice\n" + kFont +
           "0 720 moveto (QC) show 72 700 moveto (text) show showpage\n",
       true, 1, "QC\ntext\n\f\n", "Error: /invalidfileaccess in --showpage--"},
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

// Starts the converter on a document that never ends, with stdout on
// /dev/null, and returns once its interpreter runs the document.
pid_t StartForever(const std::string& doc, const std::string& tmp) {
  WriteFile(doc, kFont + "72 720 moveto (before) show { } loop\n");
  pid_t pid = fork();
  if (pid == 0) {
    setenv("TMPDIR", tmp.c_str(), 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execl(QUILLON, QUILLON, doc.c_str(), nullptr);
    _exit(127);
  }
  for (int i = 0; i < 1000 && ProcessesMentioning(tmp) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return pid;
}

TEST_F(BadInput, DocumentThatNeverEndsIsInterrupted) {
  for (int signo : {SIGINT, SIGTERM, SIGKILL}) {
    pid_t pid = StartForever(dir + "/forever.ps", tmp);
    ASSERT_FALSE(ListDir(tmp).empty());
    kill(pid, signo);
    int status;
    waitpid(pid, &status, 0);
    if (signo == SIGKILL) {
      // Nothing of ours runs after SIGKILL, but the interpreter goes too;
      // only its empty directory is left.
      for (int i = 0; i < 500 && ProcessesMentioning(tmp) > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_EQ(0, ProcessesMentioning(tmp)) << "interpreter outlived SIGKILL";
      ProcessesMentioning(tmp, true);
      auto left = ListDir(tmp);
      ASSERT_EQ(1u, left.size());
      EXPECT_TRUE(ListDir(tmp + "/" + left[0]).empty());
      RemoveTree(tmp + "/" + left[0]);
      continue;
    }
    ASSERT_TRUE(WIFEXITED(status)) << signo;
    EXPECT_EQ(128 + signo, WEXITSTATUS(status));
    ExpectNothingLeft("signal " + std::to_string(signo));
  }
}

// The job may write in its own new, empty directory only: it reads, writes
// and lists nothing of another run's, of the user's home or of /tmp, with
// TMPDIR set or not, and its text still converts.
TEST_F(BadInput, JobSeesNothingOfOursNorOfOtherRuns) {
  pid_t other = StartForever(dir + "/forever.ps", tmp);
  ASSERT_EQ(1u, ListDir(tmp).size());
  const std::string otherTmp = tmp + "/" + ListDir(tmp)[0], home = dir + "/home";
  WriteFile(otherTmp + "/secret", "other run\n");
  mkdir(home.c_str(), 0700);
  WriteFile(home + "/secret", "home\n");
  WriteFile(dir + "/secret", "tmp\n");
  std::string doc = R"ps(
/try { exch stopped { (refused) } { (allowed) } ifelse = clear } def
{ (O/secret) (r) file 10 string readstring } (read other run) try
{ (O/new) (w) file closefile } (write other run) try
{ (O/secret) deletefile } (delete other run) try
{ (H/secret) (r) file 10 string readstring } (read home) try
{ (H/new) (w) file closefile } (write home) try
{ (D/secret) (r) file 10 string readstring } (read under /tmp) try
{ (D/new) (w) file closefile } (write under /tmp) try
[ (O/*) (H/*) (D/*) (T/*) (/tmp/*) ] { { = } 1000 string filenameforall } forall
)ps" + kFont + "72 720 moveto (text) show showpage\n";
  for (auto [mark, path] : {std::pair{"O/", otherTmp}, std::pair{"H/", home},
                            std::pair{"D/", dir}, std::pair{"T/", tmp}})
    for (size_t p = 0; (p = doc.find(mark, p)) != std::string::npos; p += path.size())
      doc.replace(p, 1, path);
  WriteFile(dir + "/probe.ps", doc);
  std::string refused;
  for (int i = 0; i < 7; ++i) refused += Says("probe.ps") + "refused\n";
  for (bool withTmpdir : {true, false}) {
    RunOptions o;
    o.env = {{"HOME", home}};
    if (withTmpdir) o.env.push_back({"TMPDIR", tmp});
    else o.unset = {"TMPDIR", "TEMP", "TMP"};
    o.cwd = dir;
    RunResult r = ::Run({QUILLON, "probe.ps"}, o);
    EXPECT_EQ(0, r.status) << withTmpdir;
    EXPECT_EQ("text\n\f\n", r.out) << withTmpdir;
    EXPECT_EQ(refused, r.err) << withTmpdir;
    EXPECT_EQ((std::vector<std::string>{"secret"}), ListDir(otherTmp));
    EXPECT_EQ("other run\n", ReadFile(otherTmp + "/secret"));
    EXPECT_EQ((std::vector<std::string>{"secret"}), ListDir(home));
    EXPECT_FALSE(Exists(dir + "/new"));
  }
  kill(other, SIGTERM);
  waitpid(other, nullptr, 0);
  ExpectNothingLeft("the other run");
}

// A copied binary reads the response file beside it or none: never one
// planted in the working directory.
TEST_F(BadInput, PlantedResponseFileIsNeverRead) {
  const std::string bin = dir + "/bin", copy = bin + "/quillon";
  std::string own = QUILLON;
  own.replace(own.rfind('/') + 1, std::string::npos, "quillon.gs");
  mkdir(bin.c_str(), 0700);
  std::filesystem::copy_file(QUILLON, copy);
  chmod(copy.c_str(), 0700);
  WriteFile(dir + "/quillon.gs", "-sDEVICE=txtwrite\n-sOutputFile=PLANTED\n");
  WriteFile(dir + "/doc.ps", kFont + "72 720 moveto (text) show showpage\n");
  RunOptions o;
  o.env = {{"TMPDIR", tmp}};
  o.cwd = dir;
  RunResult alone = ::Run({copy, "doc.ps"}, o);
  EXPECT_EQ(1, alone.status);
  EXPECT_EQ("", alone.out);
  EXPECT_EQ(copy + ": doc.ps: cannot find its response file quillon.gs\n", alone.err);
  std::filesystem::copy_file(own, bin + "/quillon.gs");
  RunResult withOwn = ::Run({copy, "doc.ps"}, o);
  EXPECT_EQ(0, withOwn.status) << withOwn.err;
  EXPECT_EQ("text\n\f\n", withOwn.out);
  EXPECT_FALSE(Exists(dir + "/PLANTED"));
  ExpectNothingLeft("copied binary");
}

}  // namespace
