// The converter's command line, run against a stand-in interpreter that
// records its argument words and plays back a recorded report stream.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
    "  -nolayout        files after it as words and lines (default)\n"
    "  -f N             files after it from page N\n"
    "  -l N             files after it up to page N (0: to the end)\n"
    "  -timeout SECONDS files after it stopped after SECONDS (default: none)\n"
    "  -memory MB       files after it in MB of memory (default 2048; 0: no limit)\n"
    "  -scratch MB      files after it with MB of temporary files (default 1024)\n"
    "  -verbose         files after it with the interpreter's whole error reports\n"
    "  -upw PASSWORD    encrypted PDFs after it opened with this user password\n"
    "  -opw PASSWORD    encrypted PDFs after it opened with this owner password\n"
    "  --               the arguments after it are files\n"
    "  -h, --help       show this text\n"
    "  --version        show the version\n"
    "  -tsv             files after it as words with their boxes, tab-separated\n"
    "  -json            files after it as pages of lines and words in JSON Lines\n"
    "  -text            files after it as text (default)\n";

// The interpreter's options, built into the converter from this file.
std::vector<std::string> InterpreterOptions() {
  std::vector<std::string> words;
  std::istringstream in(ReadFile(std::string(FAKE_GS_DIR) + "/../../driver/quillon.gs"));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) words.push_back(line);
  return words;
}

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

  // The last interpreter call's words, its options as OPTS; the files it
  // was handed are named by their contents: "ocr", "rot", or the
  // document's own text.
  std::string CallWords() {
    std::string words, line;
    std::istringstream in(ReadFile(log));
    int file = 0;
    for (const auto& option : InterpreterOptions())
      if (!std::getline(in, line) || line != option) return "options differ: " + line;
    words = "OPTS";
    while (std::getline(in, line)) {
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
      // Standard input is the document of the "-" job only, through a pipe.
      {{}, "OPTS|ocr|--|stdin"},
      {{"-landscape"}, "OPTS|ocr|rot|--|stdin"},
      {{"-LANDSCAPEOTHER"}, "OPTS|ocr|rot|--|stdin"},
      {{"a.ps"}, "OPTS|ocr|--|a.ps"},
      {{"a.ps", "-landscape"}, "OPTS|ocr|--|a.ps"},
      {{"-landscape", "-Portrait", "a.ps"}, "OPTS|ocr|--|a.ps"},
      {{"a.ps", "-landscape", "b.ps"}, "OPTS|ocr|rot|--|b.ps"},
      {{"-landscapeOther", dir + "/b.ps"}, "OPTS|ocr|rot|--|b.ps"},
      {{"-", "a.ps"}, "OPTS|ocr|--|a.ps"},
      {{"a.ps", "-"}, "OPTS|ocr|--|stdin"},
      // Names reach the interpreter as files only, never as words it reads.
      {{odd[0]}, "OPTS|ocr|--|" + odd[0]},
      {{"-landscape", odd[1]}, "OPTS|ocr|rot|--|" + odd[1]},
      {{odd[2]}, "OPTS|ocr|--|" + odd[2]},
      // After "--" every argument is a file, "-" still standard input.
      {{"--", "-x.ps"}, "OPTS|ocr|--|-x.ps"},
      {{"--", "-landscape"}, "OPTS|ocr|--|-landscape"},
      {{"a.ps", "--", "-"}, "OPTS|ocr|--|stdin"},
      {{"-x.ps"}, ""},
  };
  for (std::string name : {"-x.ps", "-landscape"}) WriteFile(dir + "/" + name, name);
  for (const auto& c : cases) {
    unlink(log.c_str());
    RunOptions o;
    o.input = "stdin";
    RunResult r = Quillon(c.args, o);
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
      // Standard input, named or not, is read by one job.
      {{}, 1}, {{"-"}, 1}, {{"-", "a.ps"}, 2}, {{"a.ps", "-landscape"}, 1},
      {{"a.ps", "b.ps", "-", "c.ps"}, 4},
  };
  for (const auto& c : cases) {
    RunResult r = Quillon(c.args, o);
    std::string expected;
    for (int i = 0; i < c.jobs; ++i) expected += "\f\n";
    EXPECT_EQ(expected, r.out) << c.args.size();
  }
}

// Every argument is checked before any input is converted.
TEST_F(Driver, BadCommandLinesConvertNothing) {
  std::string stream = dir + "/page.qs";
  WriteFile(stream, "QP\n");
  RunOptions o;
  o.env.push_back({"FAKE_GS_STREAM", stream});
  struct Case {
    std::vector<std::string> args;
    std::string complaint;
  } cases[] = {
      {{"a.ps", "-x", "b.ps"}, "unrecognized option '-x'"},
      {{"a.ps", "-landscapeO"}, "unrecognized option '-landscapeO'"},
      {{"-portraits"}, "unrecognized option '-portraits'"},
      {{"a.ps", "b.ps", "-LANDSCAPE-"}, "unrecognized option '-LANDSCAPE-'"},
      {{"a.ps", "---"}, "unrecognized option '---'"},
      {{"a.ps", "-\033[2J"}, "unrecognized option '-\\033[2J'"},
      {{"a.ps", "-f"}, "option '-f' requires an argument"},
      {{"a.ps", "-timeout"}, "option '-timeout' requires an argument"},
      {{"-f", "0", "a.ps"}, "invalid page number '0' for '-f'"},
      {{"-l", "two", "a.ps"}, "invalid page number 'two' for '-l'"},
      {{"-timeout", "-1", "a.ps"}, "invalid number of seconds '-1' for '-timeout'"},
      {{"-memory", "1e3", "a.ps"}, "invalid number of megabytes '1e3' for '-memory'"},
      {{"-layout", "-tsv", "a.ps"}, "option '-layout' cannot be used with '-tsv'"},
      {{"-json", "a.ps", "-layout", "b.ps"}, "option '-layout' cannot be used with '-json'"},
      {{"-layout", "-json"}, "option '-layout' cannot be used with '-json'"},
  };
  for (const auto& c : cases) {
    unlink(log.c_str());
    RunResult r = Quillon(c.args, o);
    EXPECT_EQ(1, r.status) << c.complaint;
    EXPECT_EQ("", r.out) << "nothing is converted: " << c.complaint;
    EXPECT_EQ(std::string(QUILLON) + ": " + c.complaint + "\n" + kUsage, r.err);
    EXPECT_FALSE(Exists(log)) << c.complaint;
  }
}

TEST_F(Driver, HelpAndVersionOnStandardOutput) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--help"}, kUsage}, {{"-h"}, kUsage}, {{"-help"}, kUsage}, {{"-HELP"}, kUsage},
      {{"a.ps", "--help", "b.ps"}, kUsage}, {{"--help", "-x"}, kUsage},
      {{"--version"}, "quillon 1.0.0\n"}, {{"-version"}, "quillon 1.0.0\n"},
  };
  for (const auto& c : cases) {
    unlink(log.c_str());
    RunResult r = Quillon(c.args);
    EXPECT_EQ(0, r.status) << c.args[0];
    EXPECT_EQ(c.out, r.out) << c.args[0];
    EXPECT_EQ("", r.err) << c.args[0];
    EXPECT_FALSE(Exists(log)) << "nothing is converted: " << c.args[0];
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
  EXPECT_EQ("/dev/null", fds[0]) << "a named file's job reads nothing of our standard input";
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

  // The interpreter leads a process group of its own: ended whole, and
  // out of reach of the terminal's ^C, which is ours to handle.
  std::istringstream group(ReadFile(log + ".group"));
  pid_t pid = 0, pgid = 0;
  group >> pid >> pgid;
  EXPECT_GT(pid, 0);
  EXPECT_EQ(pid, pgid);
  EXPECT_NE(getpgrp(), pgid);
}

// The interpreter's environment is the one the converter makes: its own
// temporary area, a new empty directory, and where the user keeps the
// interpreter's library and fonts; nothing else of ours, no GS_OPTIONS.
TEST_F(Driver, InterpreterEnvironment) {
  RunOptions o;
  o.env = {{"GS_LIB", "/elsewhere"}, {"GS_FONTPATH", "/fonts"}, {"TEMP", "/tmp"},
           {"GS_OPTIONS", "-dNOSAFER"}, {"HOME", dir}, {"LD_LIBRARY_PATH", dir},
           {"GS_DEVICE", "txtwrite"}};
  Quillon({"a.ps"}, o);
  std::map<std::string, std::string> env;
  std::istringstream in(ReadFile(log + ".env"));
  for (std::string line; std::getline(in, line);)
    env[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
  env.erase("PWD");  // the shell's own
  const std::string own = env["TMPDIR"];
  EXPECT_EQ(0u, own.rfind(tmp + "/quillon", 0)) << own;
  EXPECT_EQ((std::map<std::string, std::string>{{"GS_FONTPATH", "/fonts"},
                                                 {"GS_LIB", "/elsewhere"},
                                                 {"TEMP", own},
                                                 {"TMP", own},
                                                 {"TMPDIR", own}}),
            env);
  EXPECT_FALSE(Exists(own));
}

TEST_F(Driver, ExitStatusAndMessages) {
  std::string page = dir + "/page.qs", cut = dir + "/cut.qs", malformed = dir + "/bad.qs",
              unread = dir + "/unread.qs";
  WriteFile(page, "QP\n");
  WriteFile(cut, "QP\nQM 1 0 0 ");
  WriteFile(malformed, "QP\nQE -1 0 \nQP\n");
  WriteFile(unread, "QN\nQP\n");
  const std::string a = Says("a.ps"), b = Says("b.ps");
  struct Case {
    const char* what;
    std::string stream;
    std::vector<std::pair<std::string, std::string>> env;
    int status;
    std::string out, err;
  } cases[] = {
      // The exit status counts the inputs that failed; one converted
      // without a word is told as such.
      {"every job ran", page, {}, 0, "\f\n\f\n", a + "no text\n" + b + "no text\n"},
      {"an interpreter failed", page, {{"FAKE_GS_STATUS", "1"}}, 2, "\f\n\f\n", ""},
      {"stream cut inside a directive", cut, {}, 2, "\f\n\f\n",
       a + "the interpreter's report ends inside a directive\n" +
           b + "the interpreter's report ends inside a directive\n"},
      // Text that the report could not give fails its input, with the rest
      // written.
      {"text not read", unread, {}, 2, "\f\n\f\n",
       a + "text in a composite font was not read\n" + b +
           "text in a composite font was not read\n"},
      // A malformed report fails its input only.
      {"malformed stream", malformed, {}, 2, "\f\n\f\n",
       a + "malformed report from the interpreter: negative encoding number\n" + b +
           "malformed report from the interpreter: negative encoding number\n"},
      {"interpreter killed between directives", page, {{"FAKE_GS_KILL", "KILL"}}, 2, "\f\n\f\n",
       a + "interpreter killed by signal 9 (Killed)\n" + b +
           "interpreter killed by signal 9 (Killed)\n"},
      {"interpreter killed inside a directive", cut, {{"FAKE_GS_KILL", "SEGV"}}, 2, "\f\n\f\n",
       a + "interpreter killed by signal 11 (Segmentation fault)\n" + b +
           "interpreter killed by signal 11 (Segmentation fault)\n"},
      {"the interpreter's own messages", page, {{"FAKE_GS_ERR", "one\\n\\ntwo"}}, 0, "\f\n\f\n",
       a + "one\n" + a + "\n" + a + "two\n" + a + "no text\n" + b + "one\n" + b + "\n" + b +
           "two\n" + b + "no text\n"},
      // Every line on standard error is one the converter wrote.
      {"control characters", page,
       {{"FAKE_GS_ERR", "\\033]0;title\\007\\rquillon: x.ps: forged\\000\\n\\302\\233\\177"}}, 0,
       "\f\n\f\n",
       a + "\\033]0;title\\007\\015quillon: x.ps: forged\\000\n" + a + "\\302\\233\\177\n" + a +
           "no text\n" + b + "\\033]0;title\\007\\015quillon: x.ps: forged\\000\n" + b +
           "\\302\\233\\177\n" + b + "no text\n"},
  };
  for (const auto& c : cases) {
    RunOptions o;
    o.env = c.env;
    o.env.push_back({"FAKE_GS_STREAM", c.stream});
    o.env.push_back({"LC_ALL", "C.UTF-8"});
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
      // Failures that every later input would meet stop the run.
      {"no interpreter", {"a.ps", "b.ps"}, {{"PATH", "/nonexistent"}}, 1, "",
       Says("a.ps") + "cannot run gs: No such file or directory\n"},
      {"no temporary directory", {"a.ps", "b.ps"}, {{"TMPDIR", "/nonexistent"}}, 1, "",
       Says("a.ps") + "temporary directory /nonexistent: No such file or directory\n"},
      {"standard input, no temporary directory", {}, {{"TMPDIR", "/nonexistent"}}, 1, "",
       Says("-") + "temporary directory /nonexistent: No such file or directory\n"},
      // The later files are still converted.
      {"missing document", {"missing.ps", "a.ps"}, {}, 1, "\f\n",
       Says("missing.ps") + "cannot open: No such file or directory\n" + Says("a.ps") + "no text\n"},
      {"directory", {"folder.ps", "a.ps"}, {}, 1, "\f\n",
       Says("folder.ps") + "cannot open: Is a directory\n" + Says("a.ps") + "no text\n"},
      {"two missing", {"missing.ps", "a.ps", "gone.ps"}, {}, 2, "\f\n",
       Says("missing.ps") + "cannot open: No such file or directory\n" + Says("a.ps") +
           "no text\n" + Says("gone.ps") + "cannot open: No such file or directory\n"},
      // A name is shown with its control characters escaped.
      {"name with control characters", {"new\nline\033[2J.ps", "a.ps"}, {}, 1, "\f\n",
       Says("new\\012line\\033[2J.ps") + "cannot open: No such file or directory\n" +
           Says("a.ps") + "no text\n"},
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

// More than a hundred failures are told as 101.
TEST_F(Driver, ExitStatusCountsFailures) {
  for (int missing : {100, 101, 150}) {
    std::vector<std::string> args;
    for (int i = 0; i < missing; ++i) args.push_back("missing.ps");
    RunResult r = Quillon(args);
    EXPECT_EQ(missing > 100 ? 101 : missing, r.status) << missing;
  }
}

// The interpreter's options are built in: a copied binary converts alone,
// and a response file in the working directory is never read.
TEST_F(Driver, CopiedBinaryNeedsNoFileBesideIt) {
  mkdir((dir + "/bin").c_str(), 0700);
  std::filesystem::copy_file(QUILLON, dir + "/bin/quillon");
  chmod((dir + "/bin/quillon").c_str(), 0700);
  WriteFile(dir + "/quillon.gs", "-dNOSAFER\n");
  std::string page = dir + "/page.qs";
  WriteFile(page, "QP\n");
  RunOptions o;
  o.env = {{"PATH", std::string(FAKE_GS_DIR) + ":/usr/bin:/bin"}, {"TMPDIR", tmp},
           {"FAKE_GS_LOG", log}, {"FAKE_GS_STREAM", page}};
  o.cwd = dir;
  RunResult r = ::Run({dir + "/bin/quillon", "a.ps"}, o);
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ("\f\n", r.out);
  EXPECT_EQ("OPTS|ocr|--|a.ps", CallWords());
  EXPECT_TRUE(ListDir(tmp).empty());
}

// Whatever the input, the interpreter reads a regular file as it is and
// anything else through a pipe that the converter fills: a FIFO, a device,
// standard input, and every compressed document, decompressed.
TEST_F(Driver, DocumentsReachTheInterpreterAsTheirBytes) {
  const std::string text = "%!PS\n(the document) =\n";
  WriteFile(dir + "/doc.ps", text);
  auto compress = [&](const std::string& tool, const std::string& suffix) {
    std::string command = tool + " -c " + dir + "/doc.ps > " + dir + "/doc.ps" + suffix;
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    return "doc.ps" + suffix;
  };
  const std::string gz = compress("gzip", ".gz"), bz2 = compress("bzip2", ".bz2"),
                    xz = compress("xz", ".xz"), zst = compress("zstd -q", ".zst");
  std::filesystem::copy_file(std::string(DATA_DIR) + "/compress/doc.ps.Z", dir + "/doc.ps.Z");
  std::string fifo = dir + "/fifo";
  mkfifo(fifo.c_str(), 0600);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;   // standard input
    std::string fed;     // what the interpreter read, "" for nothing at all
    bool pipe;           // through a pipe
  } cases[] = {
      {"regular file", {"doc.ps"}, "", text, false},
      {"standard input", {}, text, text, true},
      {"standard input after a file", {"doc.ps", "-"}, text, text, true},
      {"FIFO", {fifo}, "", text, true},
      {"character device", {"/dev/null"}, "", "", true},
      {"gzip", {gz}, "", text, true},
      {"bzip2", {bz2}, "", text, true},
      {"xz", {xz}, "", text, true},
      {"zstd", {zst}, "", text, true},
      {"compress", {"doc.ps.Z"}, "", text, true},
      {"gzip on standard input", {}, ReadFile(dir + "/" + gz), text, true},
      {"xz on standard input", {}, ReadFile(dir + "/" + xz), text, true},
      {"compress on standard input", {}, ReadFile(dir + "/doc.ps.Z"), text, true},
  };
  for (const auto& c : cases) {
    unlink(log.c_str());
    std::thread writer;
    if (c.args.size() == 1 && c.args[0] == fifo)
      writer = std::thread([&] { WriteFile(fifo, text); });
    RunOptions o;
    o.input = c.input;
    o.limitSeconds = 20;
    RunResult r = Quillon(c.args, o);
    if (writer.joinable()) writer.join();
    EXPECT_FALSE(r.hung) << c.what;
    EXPECT_EQ(0, r.status) << c.what << ": " << r.err;
    EXPECT_EQ(c.fed, ReadFile(log + ".file2")) << c.what;
    std::string fds = ReadFile(log + ".fds");
    EXPECT_EQ(c.pipe, fds.find("\n5 -> pipe:") != std::string::npos) << c.what << "\n" << fds;
    EXPECT_TRUE(ListDir(tmp).empty()) << c.what;
  }
}

// Standard input that is a socket, as from inetd or a service manager,
// reaches the interpreter through the converter's pipe too.
TEST_F(Driver, SocketOnStandardInput) {
  const std::string text = "%!PS\n(over a socket) =\n";
  int sockets[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sockets));
  pid_t pid = fork();
  if (pid == 0) {
    dup2(sockets[1], 0);
    close(sockets[0]);
    close(sockets[1]);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    setenv("PATH", (std::string(FAKE_GS_DIR) + ":/usr/bin:/bin").c_str(), 1);
    setenv("TMPDIR", tmp.c_str(), 1);
    setenv("FAKE_GS_LOG", log.c_str(), 1);
    execl(QUILLON, QUILLON, nullptr);
    _exit(127);
  }
  close(sockets[1]);
  ASSERT_EQ(static_cast<ssize_t>(text.size()), write(sockets[0], text.data(), text.size()));
  shutdown(sockets[0], SHUT_WR);
  int status = 0;
  for (int i = 0; i < 1000 && waitpid(pid, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (kill(pid, SIGKILL) == 0) {
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "still running";
  }
  close(sockets[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(text, ReadFile(log + ".file2"));
  EXPECT_NE(std::string::npos, ReadFile(log + ".fds").find("\n5 -> pipe:"));
  EXPECT_TRUE(ListDir(tmp).empty());
}

TEST_F(Driver, BrokenCompressionIsOneLine) {
  std::string whole = dir + "/whole.gz";
  WriteFile(dir + "/doc.ps", std::string(100000, 'x'));
  ASSERT_EQ(0, std::system(("gzip -c " + dir + "/doc.ps > " + whole).c_str()));
  std::string gz = ReadFile(whole);
  WriteFile(dir + "/cut.ps.gz", gz.substr(0, gz.size() / 2));
  WriteFile(dir + "/garbage.ps.gz", "\x1f\x8b" + std::string(50, 'z'));
  WriteFile(dir + "/garbage.ps.xz", std::string("\xfd" "7zXZ", 5) + std::string(1, '\0') + "junk");
  std::string page = dir + "/page.qs";
  WriteFile(page, "QP\n");
  for (std::string name : {"cut.ps.gz", "garbage.ps.gz", "garbage.ps.xz"}) {
    RunOptions o;
    o.env.push_back({"FAKE_GS_STREAM", page});
    RunResult r = Quillon({name, "a.ps"}, o);
    EXPECT_EQ(1, r.status) << name;
    EXPECT_EQ(0u, r.err.rfind(Says(name) + "cannot decompress: ", 0)) << r.err;
    // One line, and after it only the next file's notice that it had no text.
    EXPECT_EQ(Says("a.ps") + "no text\n", r.err.substr(r.err.find('\n') + 1)) << r.err;
    EXPECT_EQ("\f\n", r.out.substr(r.out.size() - 2)) << "the next file is converted: " << name;
    EXPECT_TRUE(ListDir(tmp).empty()) << name;
  }
}

// Running, or not yet gone: a killed process waits as a zombie until its
// parent, or init, reaps it.
bool Alive(pid_t pid) {
  for (int i = 0; i < 100; ++i) {
    std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    size_t paren = stat.rfind(')');
    if (stat.empty() || (paren != std::string::npos && stat.compare(paren + 2, 1, "Z") == 0))
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// An interpreter that leaves a child behind holding its pipes, as a
// wrapper script that does not exec: the job still ends, and the child
// with it.
TEST_F(Driver, LeftoverChildrenEndWithTheJob) {
  std::string page = dir + "/page.qs", pidFile = dir + "/gs.pid";
  WriteFile(page, "QP\n");
  RunOptions o;
  o.env = {{"FAKE_GS_STREAM", page}, {"FAKE_GS_LINGER", "600"}, {"FAKE_GS_PID", pidFile},
           {"FAKE_GS_ERR", "message\\n"}};
  o.limitSeconds = 30;
  RunResult r = Quillon({"a.ps", "b.ps"}, o);
  EXPECT_FALSE(r.hung);
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ("\f\n\f\n", r.out);
  EXPECT_EQ(Says("a.ps") + "message\n" + Says("a.ps") + "no text\n" + Says("b.ps") + "message\n" +
                Says("b.ps") + "no text\n", r.err);
  std::istringstream pids(ReadFile(pidFile));
  pid_t gs = 0, left = 0;
  pids >> gs >> left;
  ASSERT_GT(left, 0);
  EXPECT_FALSE(Alive(left)) << "the child left behind still runs";
  EXPECT_TRUE(ListDir(tmp).empty());
}

// Starts the converter on a.ps with an interpreter that sleeps, and
// returns its pid once the interpreter runs; pidFile gets the
// interpreter's pid and that of the child it leaves.
pid_t StartSleeping(const std::string& dir, const std::string& tmp, const std::string& pidFile) {
  unlink(pidFile.c_str());
  pid_t pid = fork();
  if (pid == 0) {
    struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    setenv("PATH", (std::string(FAKE_GS_DIR) + ":/usr/bin:/bin").c_str(), 1);
    setenv("TMPDIR", tmp.c_str(), 1);
    setenv("FAKE_GS_PID", pidFile.c_str(), 1);
    setenv("FAKE_GS_LINGER", "60", 1);
    setenv("FAKE_GS_SLEEP", "60", 1);
    execl(QUILLON, QUILLON, (dir + "/a.ps").c_str(), (dir + "/b.ps").c_str(), nullptr);
    _exit(127);
  }
  auto lines = [&] {
    std::string pids = ReadFile(pidFile);
    return std::count(pids.begin(), pids.end(), '\n');
  };
  for (int i = 0; i < 500 && lines() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return pid;
}

// Every signal that would end the converter ends the job first, then the
// converter by the same signal, so that a shell loop stops.
TEST_F(Driver, SignalsStopTheJobAndClean) {
  for (int signo : {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU,
                    SIGVTALRM, SIGRTMIN + 3}) {
    std::string pidFile = dir + "/gs.pid";
    pid_t pid = StartSleeping(dir, tmp, pidFile);
    std::istringstream pids(ReadFile(pidFile));
    pid_t child = 0, left = 0;
    pids >> child >> left;
    ASSERT_GT(child, 0);
    EXPECT_FALSE(ListDir(tmp).empty());
    kill(pid, signo);
    int status;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << signo;
    EXPECT_EQ(signo, WTERMSIG(status));
    EXPECT_TRUE(ListDir(tmp).empty()) << "signal " << signo;
    EXPECT_FALSE(Alive(child)) << "interpreter left running after signal " << signo;
    EXPECT_FALSE(left > 0 && Alive(left)) << "its child left running after signal " << signo;
  }
}

// A signal ignored when the converter starts (nohup, or a background job
// of a shell script) stays ignored.
TEST_F(Driver, IgnoredSignalsStayIgnored) {
  std::string pidFile = dir + "/gs.pid";
  signal(SIGHUP, SIG_IGN);
  pid_t pid = StartSleeping(dir, tmp, pidFile);
  signal(SIGHUP, SIG_DFL);
  kill(pid, SIGHUP);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(0, waitpid(pid, nullptr, WNOHANG)) << "SIGHUP ended it";
  kill(pid, SIGTERM);
  int status;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_TRUE(ListDir(tmp).empty());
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
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(SIGPIPE, WTERMSIG(status));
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
  for (int i = 0; i < 400000; ++i) pages += "QP\n";
  WriteFile(endless, pages);
  struct Case {
    const char* what;
    const char* out;  // nullptr: closed
    std::string stream, sleep;
    rlim_t fileSize;  // 0: no limit
    std::string err;
  } cases[] = {
      {"full, written at the job's end", "/dev/full", few, "", 0,
       Says(dir + "/a.ps") + "cannot write standard output: No space left on device\n"},
      {"full, while the interpreter still runs", "/dev/full", endless, "600", 0,
       Says(dir + "/a.ps") + "cannot write standard output: No space left on device\n"},
      {"closed", nullptr, few, "", 0,
       Says(dir + "/a.ps") + "cannot write standard output: Bad file descriptor\n"},
      // SIGXFSZ is ignored, so that the write fails and says why. The limit
      // lets the prelude, which the converter holds in a memory file, through.
      {"file size limit", "out", endless, "600", 250000,
       Says(dir + "/a.ps") + "cannot write standard output: File too large\n"},
  };
  for (const auto& c : cases) {
    std::string pidFile = dir + "/gs.pid";
    unlink(pidFile.c_str());
    pid_t pid = fork();
    if (pid == 0) {
      int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(err, 2);
      if (c.out) {
        int fd = open((c.out[0] == '/' ? c.out : dir + "/" + c.out).c_str(),
                      O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
      } else {
        close(1);
      }
      if (c.fileSize) {
        struct rlimit limit = {c.fileSize, c.fileSize};
        setrlimit(RLIMIT_FSIZE, &limit);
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
