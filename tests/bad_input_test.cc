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

  // A run in the test's directory, its temporary files in tmp.
  RunOptions InDir() const {
    RunOptions o;
    o.env = {{"TMPDIR", tmp}};
    o.cwd = dir;
    return o;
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
      {"missing.ps", "", false, 1, "", "cannot open: No such file or directory\n"},
      {"folder.ps", "", false, 1, "", "cannot open: Is a directory\n"},
      {"empty.ps", "", true, 0, "", "no text"},
      // A device reads as its bytes, like an empty file.
      {"/dev/null", "", false, 0, "", "no text"},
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
    RunOptions o = InDir();
    o.limitSeconds = 60;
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
    ASSERT_TRUE(WIFSIGNALED(status)) << signo;
    EXPECT_EQ(signo, WTERMSIG(status));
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

// The interpreter's error is one line that names the document, the error
// and the command; -verbose gives its whole report. Text the job writes
// comes with its control characters escaped.
TEST_F(BadInput, MessagesAreLinesOfOurOwn) {
  WriteFile(dir + "/prog.c", "#include <stdio.h>\nint main(void) { return 0; }\n");
  WriteFile(dir + "/forge.ps",
            "(\\033]0;title\\007\\rquillon: other.ps: interpreter killed by signal 9\\n) print\n"
            "(bell\\007) print\n" + kFont + "72 720 moveto (text) show showpage\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;  // err: the whole of it, or its start when it ends in "..."
  } cases[] = {
      {{"prog.c"}, 1, "", Says("prog.c") + "Error: /undefined in #include\n"},
      {{"-verbose", "prog.c"}, 1, "", Says("prog.c") + "Error: /undefined in #include\n" +
                                          Says("prog.c") + "Operand stack:\n..."},
      {{"forge.ps"}, 0, "text\n\f\n",
       Says("forge.ps") + "\\033]0;title\\007\\015quillon: other.ps: interpreter killed by signal 9\n" +
           Says("forge.ps") + "bell\\007\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), QUILLON);
    RunResult r = ::Run(args, InDir());
    EXPECT_EQ(c.status, r.status) << args.back();
    EXPECT_EQ(c.out, r.out) << args.back();
    if (c.err.size() > 3 && c.err.compare(c.err.size() - 3, 3, "...") == 0)
      EXPECT_EQ(0u, r.err.rfind(c.err.substr(0, c.err.size() - 3), 0)) << r.err;
    else
      EXPECT_EQ(c.err, r.err);
    ExpectNothingLeft(args.back());
  }
}

// The five pages of a document in each form an archive holds it in: as it
// is, compressed five ways, and as a PDF, from a file and
// from standard input; pages chosen with -f and -l.
TEST_F(BadInput, ArchiveForms) {
  std::string five = "%!PS\n" + kFont;
  for (int page = 1; page <= 5; ++page)
    five += "72 720 moveto (page " + std::to_string(page) + ") show showpage\n";
  const std::string ps = dir + "/five.ps";
  WriteFile(ps, five);
  auto make = [&](const std::string& command) {
    EXPECT_EQ(0, std::system(command.c_str())) << command;
  };
  make("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile=" + dir + "/five.pdf " + ps);
  for (auto [tool, suffix] : {std::pair{"gzip", ".gz"}, {"bzip2", ".bz2"}, {"xz", ".xz"},
                              {"zstd -q", ".zst"}}) {
    make(std::string(tool) + " -c " + ps + " > " + ps + suffix);
    make(std::string(tool) + " -c " + dir + "/five.pdf > " + dir + "/five.pdf" + suffix);
  }
  // A PDF as web servers send one: a byte-order mark or a newline before it.
  make("(printf '\\357\\273\\277'; cat " + dir + "/five.pdf) > " + dir + "/marked.pdf");
  make("(printf '\\n'; cat " + dir + "/five.pdf) | gzip > " + dir + "/newline.pdf.gz");
  // Nothing but the interpreter on PATH.
  const std::string onlyGs = dir + "/only-gs";
  mkdir(onlyGs.c_str(), 0700);
  ASSERT_EQ(0, symlink("/usr/bin/gs", (onlyGs + "/gs").c_str()));
  auto pages = [](int first, int last) {
    std::string text;
    for (int page = first; page <= last; ++page) text += "page " + std::to_string(page) + "\n\f\n";
    return text;
  };
  const std::string all = pages(1, 5);
  struct Case {
    std::vector<std::string> args;
    std::string input;  // a file given as standard input, "" none
    int status;
    std::string out, err;
    bool withoutPdftops = false;
  } cases[] = {
      {{"five.ps.gz"}, "", 0, all, ""},
      {{"five.ps.bz2"}, "", 0, all, ""},
      {{"five.ps.xz"}, "", 0, all, ""},
      {{"five.ps.zst"}, "", 0, all, ""},
      {{}, "five.ps.gz", 0, all, ""},
      {{"-"}, "five.ps.bz2", 0, all, ""},
      {{}, "five.ps.zst", 0, all, ""},
      {{"five.pdf"}, "", 0, all, ""},
      {{"five.pdf.gz"}, "", 0, all, ""},
      {{}, "five.pdf", 0, all, ""},
      {{}, "five.pdf.xz", 0, all, ""},
      {{"-f", "2", "-l", "4", "five.ps"}, "", 0, pages(2, 4), ""},
      {{"-f", "4", "five.ps"}, "", 0, pages(4, 5), ""},
      {{"-l", "1", "five.ps.gz"}, "", 0, pages(1, 1), ""},
      {{"-f", "2", "-l", "4", "five.pdf"}, "", 0, pages(2, 4), ""},
      {{"marked.pdf"}, "", 0, all, ""},
      // Pages past the end: said, with how many there are.
      {{"-f", "6", "five.ps.gz", "-f", "6", "five.pdf"}, "", 2, "",
       Says("five.ps.gz") + "no page 6: the document has 5 pages\n" + Says("five.pdf") +
           "no page 6: the document has 5 pages\n"},
      {{"-f", "5", "-l", "9", "five.pdf"}, "", 0, pages(5, 5), ""},
      {{}, "newline.pdf.gz", 0, all, ""},
      {{"-f", "2", "-l", "3", "-"}, "five.pdf", 0, pages(2, 3), ""},
      {{"five.ps", "-l", "2", "five.ps", "-f", "5", "-l", "0", "five.ps"}, "", 0,
       all + pages(1, 2) + pages(5, 5), ""},
      // A PDF needs no program but the converter's own.
      {{"five.pdf", "five.ps"}, "", 0, all + all, "", true},
      {{}, "five.pdf.gz", 0, all, "", true},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), QUILLON);
    RunOptions o = InDir();
    if (c.withoutPdftops) o.env.push_back({"PATH", onlyGs});
    if (!c.input.empty()) o.input = ReadFile(dir + "/" + c.input);
    RunResult r = ::Run(args, o);
    std::string what = args.back() + " < " + c.input;
    EXPECT_EQ(c.status, r.status) << what << "\n" << r.err;
    EXPECT_EQ(c.out, r.out) << what;
    EXPECT_EQ(c.err, r.err) << what;
    ExpectNothingLeft(what);
  }
}

// Limits on one document: each is told with the document's name and the
// limit, the document fails, and the next is converted.
TEST_F(BadInput, LimitsEndOneDocument) {
  WriteFile(dir + "/forever.ps", kFont + "72 720 moveto (before) show showpage { } loop\n");
  WriteFile(dir + "/greedy.ps", "/keep 1000 array def 0 1 999 { keep exch 10000000 string put } for\n");
  WriteFile(dir + "/filler.ps",
            "/f (fill) (w) .tempfile exch pop def /s 65536 string def\n"
            "1 1 1000 { pop f s writestring } for f closefile\n");
  WriteFile(dir + "/fine.ps", kFont + "72 720 moveto (fine) show showpage\n");
  // Empty files without end, which take no bytes but a block each.
  WriteFile(dir + "/flood.ps", "{ (f) (w) .tempfile closefile pop } loop\n");
  // A FIFO whose writer, this test, never writes: the time limit holds
  // while the converter looks at the first bytes.
  const std::string silent = dir + "/silent";
  ASSERT_EQ(0, mkfifo(silent.c_str(), 0600));
  int writer = open(silent.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  // One that no writer ever opens, as archives carry them: it waits under
  // the time limit too, not in open(), and the next file follows.
  const std::string lonely = dir + "/lonely";
  ASSERT_EQ(0, mkfifo(lonely.c_str(), 0600));
  struct Case {
    std::vector<std::string> args;
    std::string out, err;
  } cases[] = {
      {{"-timeout", "0.5", "forever.ps", "fine.ps"}, "before\n\f\nfine\n\f\n",
       Says("forever.ps") + "time limit of 0.5 seconds reached\n"},
      {{"-timeout", "0.5", "silent", "fine.ps"}, "fine\n\f\n",
       Says("silent") + "time limit of 0.5 seconds reached\n"},
      {{"-timeout", "0.5", "lonely", "fine.ps"}, "fine\n\f\n",
       Says("lonely") + "time limit of 0.5 seconds reached\n"},
      {{"-memory", "200", "greedy.ps", "fine.ps"}, "fine\n\f\n",
       Says("greedy.ps") + "Error: /VMerror in --string--\n" + Says("greedy.ps") +
           "memory limit of 200 MB reached\n"},
      {{"-scratch", "2", "filler.ps", "fine.ps"}, "fine\n\f\n",
       Says("filler.ps") + "scratch space limit of 2 MB reached\n"},
      {{"-scratch", "1", "flood.ps", "fine.ps"}, "fine\n\f\n",
       Says("flood.ps") + "scratch space limit of 1 MB reached\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), QUILLON);
    RunOptions o = InDir();
    o.limitSeconds = 60;
    RunResult r = ::Run(args, o);
    EXPECT_FALSE(r.hung) << c.args[2];
    EXPECT_EQ(1, r.status) << c.args[2];
    EXPECT_EQ(c.out, r.out) << c.args[2];
    EXPECT_EQ(c.err, r.err) << c.args[2];
    ExpectNothingLeft(c.args[2]);
  }
  close(writer);
}

// A memory limit that leaves no room for the interpreter's or the PDF
// reader's libraries is said in those words, not in the loader's.
TEST_F(BadInput, MemoryTooSmallToStart) {
  WriteFile(dir + "/fine.ps", kFont + "72 720 moveto (fine) show showpage\n");
  ASSERT_EQ(0, std::system(("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile=" +
                            dir + "/fine.pdf " + dir + "/fine.ps")
                               .c_str()));
  RunResult r = ::Run({QUILLON, "-memory", "8", "fine.ps", "fine.pdf", "-memory", "0", "fine.ps"},
                      InDir());
  EXPECT_EQ(2, r.status);
  EXPECT_EQ("fine\n\f\n", r.out);
  EXPECT_EQ(Says("fine.ps") + "memory limit of 8 MB is too small to start the interpreter\n" +
                Says("fine.pdf") + "memory limit of 8 MB is too small to start the PDF reader\n",
            r.err);
  ExpectNothingLeft("too little memory");
}

// The time limit is the whole job's: first bytes that come late on a FIFO
// whose writer stays take from it what they took, PostScript, compressed
// or a PDF. Measured loosely: the job ends well before the limit and the
// wait put together.
TEST_F(BadInput, LateFirstBytesCountAgainstTheTimeLimit) {
  const std::string endless = "%!PS\n%" + std::string(2000, 'x') + "\n{ } loop\n";
  WriteFile(dir + "/endless.ps", endless);
  ASSERT_EQ(0, std::system(("gzip -c " + dir + "/endless.ps > " + dir + "/endless.ps.gz").c_str()));
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"PostScript", endless},
      {"gzip", ReadFile(dir + "/endless.ps.gz")},
      {"PDF", "%PDF-1.4\n%" + std::string(2000, 'x') + "\n"},
  };
  const double limit = 2, late = 1.6;
  for (const auto& c : cases) {
    const std::string fifo = dir + "/late";
    unlink(fifo.c_str());
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);  // held open until the end
    ASSERT_GE(writer, 0);
    std::thread later([&] {
      std::this_thread::sleep_for(std::chrono::duration<double>(late));
      EXPECT_EQ(static_cast<ssize_t>(c.bytes.size()), write(writer, c.bytes.data(), c.bytes.size()));
    });
    RunOptions o = InDir();
    o.limitSeconds = 30;
    auto start = std::chrono::steady_clock::now();
    RunResult r = ::Run({QUILLON, "-timeout", "2", "late"}, o);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    later.join();
    close(writer);
    EXPECT_FALSE(r.hung) << c.what;
    EXPECT_LT(took.count(), limit + (late - 0.1) / 2) << c.what;
    EXPECT_EQ(1, r.status) << c.what;
    EXPECT_EQ("", r.out) << c.what;
    EXPECT_EQ(Says("late") + "time limit of 2 seconds reached\n", r.err) << c.what;
    ExpectNothingLeft(c.what);
  }
}

// A document reads nothing of the converter's standard input but its own:
// a named file's job gets none, and "-" gets its document only.
TEST_F(BadInput, DocumentsCannotReadOurStandardInput) {
  WriteFile(dir + "/thief.ps", kFont +
                                   "72 720 moveto (%stdin) (r) file 100 string readstring pop "
                                   "length 0 eq { (nothing) } { (stolen) } ifelse show showpage\n");
  WriteFile(dir + "/list", "a.ps\nb.ps\n");
  for (std::string name : {"a", "b"})
    WriteFile(dir + "/" + name + ".ps", kFont + "72 720 moveto (" + name + ") show showpage\n");
  struct Case {
    std::string script;  // run by sh in dir
    std::string out;
  } cases[] = {
      {QUILLON " thief.ps - < a.ps", "nothing\n\f\na\n\f\n"},
      {"{ echo thief.ps; cat list; } | while read f; do " QUILLON " \"$f\"; done",
       "nothing\n\f\na\n\f\nb\n\f\n"},
      {QUILLON " - < thief.ps", "nothing\n\f\n"},
  };
  for (const auto& c : cases) {
    RunOptions o = InDir();
    o.limitSeconds = 60;
    RunResult r = ::Run({"sh", "-c", c.script}, o);
    EXPECT_EQ(0, r.status) << c.script << "\n" << r.err;
    EXPECT_EQ(c.out, r.out) << c.script;
    ExpectNothingLeft(c.script);
  }
}

// A named FIFO is read once, by the converter: the interpreter never
// reopens it after its writer has gone.
TEST_F(BadInput, FifoIsReadOnce) {
  std::string fifo = dir + "/fifo.ps";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  std::thread writer([&] { WriteFile(fifo, kFont + "72 720 moveto (piped) show showpage\n"); });
  RunOptions o;
  o.env = {{"TMPDIR", tmp}};
  o.limitSeconds = 30;
  RunResult r = ::Run({QUILLON, fifo}, o);
  writer.join();
  EXPECT_FALSE(r.hung);
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ("piped\n\f\n", r.out);
  ExpectNothingLeft("fifo");
}

// ^C at a terminal goes to the shell and the converter both; the
// converter ends by the signal, so that the shell stops its loop.
TEST_F(BadInput, InterruptStopsAShellLoop) {
  WriteFile(dir + "/forever.ps", kFont + "72 720 moveto (before) show { } loop\n");
  const std::string marks = dir + "/marks";
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    setenv("TMPDIR", tmp.c_str(), 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    std::string loop = "for f in 1 2 3; do " QUILLON " " + dir + "/forever.ps; echo $f >> " +
                       marks + "; done";
    execl("/bin/bash", "bash", "-c", loop.c_str(), nullptr);
    _exit(127);
  }
  for (int i = 0; i < 1000 && ProcessesMentioning(tmp) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(-pid, SIGINT);  // to the whole foreground group, as a terminal does
  int status = 0;
  for (int i = 0; i < 1000 && waitpid(pid, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (kill(-pid, SIGKILL) == 0) {  // a loop that went on, and all it started
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "the loop still ran";
  }
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_EQ("", ReadFile(marks)) << "the loop went on";
  ExpectNothingLeft("interrupted loop");
}

// A copied binary converts alone: the interpreter's options are built in,
// and one planted in the working directory is never read.
TEST_F(BadInput, PlantedResponseFileIsNeverRead) {
  const std::string bin = dir + "/bin", copy = bin + "/quillon";
  mkdir(bin.c_str(), 0700);
  std::filesystem::copy_file(QUILLON, copy);
  chmod(copy.c_str(), 0700);
  WriteFile(dir + "/quillon.gs", "-sDEVICE=txtwrite\n-sOutputFile=PLANTED\n");
  WriteFile(dir + "/doc.ps", kFont + "72 720 moveto (text) show showpage\n");
  RunResult alone = ::Run({copy, "doc.ps"}, InDir());
  EXPECT_EQ(0, alone.status) << alone.err;
  EXPECT_EQ("text\n\f\n", alone.out);
  EXPECT_FALSE(Exists(dir + "/PLANTED"));
  ExpectNothingLeft("copied binary");
}

}  // namespace
