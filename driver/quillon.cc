// The converter's command line and job driver: one interpreter run per
// input, with the reporting prelude (and a rotation prelude) ahead of it.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "driver/bundle.h"
#include "driver/locale.h"
#include "driver/platform.h"
#include "reader/ocr_ps.h"

namespace {

const char* cmd = "quillon";
int orientation = 0;  // 0 portrait, 1 landscape (rot270), 2 other landscape (rot90)
int explicitFiles = 0;
Charset charset = Charset::latin1;  // of the text; the locale's until an option sets it
bool layout = false;                // pages laid out on a character grid
bool jobFailed = false;  // some document did not convert

// The current job's resources. The signal handler reads them, so they are
// changed only while the handled signals are blocked.
std::string temp_dir;  // the interpreter's private temporary directory
int gs = -1;           // the report stream
volatile sig_atomic_t child = 0;

std::FILE* text;            // standard output, through write_text
int writeError = 0;           // errno of the first failed write of the text

constexpr int kHandledSignals[] = {SIGINT, SIGHUP, SIGTERM, SIGPIPE};

void block_signals(bool block) {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kHandledSignals) sigaddset(&set, s);
  pthread_sigmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

// Only async-signal-safe calls: the user asked us to stop, so stop the
// interpreter, remove the job's files and end.
void on_signal(int signo) {
  if (child > 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  if (!temp_dir.empty()) remove_temp_dir(temp_dir.c_str());
  _exit(128 + signo);
}

void usage() {
  std::fprintf(stderr,
               "quillon of May 26, 1995\n"
               "Usage: %s [option|file]...\n"
               "Options:\n"
               "  -landscape       rotate 270 degrees\n"
               "  -landscapeOther  rotate 90 degrees\n"
               "  -portrait        don't rotate (default)\n"
               "  -                read from stdin (default if no files specified)\n"
               "  -utf8            files after it in UTF-8 (default in a UTF-8 locale)\n"
               "  -latin1          files after it in ISO Latin-1 (default otherwise)\n"
               "  -layout          files after it laid out as on the page\n"
               "  -nolayout        files after it as words and lines (default)\n",
               cmd);
}

// Every message names the document it concerns ("-" for standard input).
void say(const char* name, const std::string& message) {
  std::fprintf(stderr, "%s: %s: %s\n", cmd, name, message.c_str());
}

// The text goes out through here: the first write that fails stops the
// interpreter, so that the job ends at once and is reported.
ssize_t write_text(void*, const char* data, size_t size) {
  if (!writeError && !write_all(STDOUT_FILENO, data, size)) {
    writeError = errno ? errno : EIO;
    if (child > 0) kill(child, SIGKILL);
  }
  return static_cast<ssize_t>(size);
}

// Releases the job's stream and files, each once.
void cleanup() {
  block_signals(true);
  if (gs >= 0) {
    close(gs);
    gs = -1;
  }
  if (!temp_dir.empty()) remove_temp_dir(temp_dir.c_str());
  temp_dir.clear();
  block_signals(false);
}

// Waits for the job's interpreter to end, stopping it first if asked, and
// returns its wait status.
int end_interpreter(bool stop) {
  if (child <= 0) return 0;
  if (stop) kill(child, SIGKILL);
  // Wait without reaping, so that the handler never kills a reused pid.
  siginfo_t info;
  while (waitid(P_PID, child, &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  block_signals(true);
  int status = 0;
  waitpid(child, &status, 0);
  child = 0;
  block_signals(false);
  return status;
}

// Ends the program for a failure of the system, after the job's clean-up.
[[noreturn]] void fail(const char* name, const std::string& what) {
  int err = errno;
  end_interpreter(true);
  cleanup();
  say(name, what + ": " + std::strerror(err));
  std::exit(1);
}

// Holds the bundle in a sealed memory file, which the interpreter reads as
// /dev/fd/N: there is no prelude file for a job to find or change.
int make_temp(Bundle bundle) {
  int fd = memory_file();
  if (fd < 0) return -1;
  std::FILE* f = fdopen(fcntl(fd, F_DUPFD_CLOEXEC, 0), "w");
  bool written = f && putbundle(bundle, f);
  if ((f && std::fclose(f) != 0) || !written || !seal_memory_file(fd)) {
    int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

// Opens the named document for the interpreter, which gets it as a file
// only: a name like "%pipe%..." is never opened as anything else.
int open_document(const char* file) {
  int fd = open(file, O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    errno = EISDIR;
    return -1;
  }
  return fd;
}

// Copies the interpreter's standard error to ours as it comes, each line
// led by "CMD: FILE: ", so that a log of many runs can be read.
void relay_errors(int fd, std::string prefix) {
  char buffer[4096];
  bool lineStart = true;
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    for (const char *p = buffer, *end = buffer + n; p < end;) {
      auto* newline = static_cast<const char*>(std::memchr(p, '\n', end - p));
      const char* stop = newline ? newline + 1 : end;
      std::string piece = lineStart ? prefix : "";
      piece.append(p, stop);
      write_all(STDERR_FILENO, piece.data(), piece.size());
      lineStart = newline != nullptr;
      p = stop;
    }
  }
  if (!lineStart) write_all(STDERR_FILENO, "\n", 1);
  close(fd);
}

bool same_option(const char* arg, const char* option) {
  for (; *arg && *option; ++arg, ++option) {
    char a = *arg >= 'A' && *arg <= 'Z' ? *arg - 'A' + 'a' : *arg;
    char o = *option >= 'A' && *option <= 'Z' ? *option - 'A' + 'a' : *option;
    if (a != o) return false;
  }
  return *arg == *option;
}

// Runs one job on the named file, or on standard input given none.
void do_it(const char* file) {
  const char* name = file ? file : "-";
  struct sigaction sa = {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int s : kHandledSignals) sigaction(s, &sa, nullptr);

  static const std::string response = response_file();
  if (response.empty()) {
    say(name, "cannot find its response file quillon.gs");
    std::exit(1);
  }
  int doc = file ? open_document(file) : -1;
  if (file && doc < 0) {
    say(name, std::strerror(errno));
    jobFailed = true;
    return;
  }

  // The job may write in this directory only, and it sees nothing else of
  // ours or of any other run.
  std::string root = temp_root();
  block_signals(true);
  temp_dir = make_temp_dir(root);
  block_signals(false);
  if (temp_dir.empty()) fail(name, "temporary directory " + root);

  std::vector<int> files = {make_temp(ocr)};
  if (orientation != 0) files.push_back(make_temp(orientation == 1 ? rot270 : rot90));
  if (file) files.push_back(doc);
  std::vector<std::string> args = {"gs", "@" + response};
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i] < 0) fail(name, "cannot hold the prelude");
    if (file && i + 1 == files.size()) args.push_back("--");
    args.push_back("/dev/fd/" + std::to_string(kFirstFile + i));
  }
  if (!file) args.push_back("-");

  block_signals(true);  // the relay thread keeps them blocked
  int errors = -1;
  pid_t pid = spawn_interpreter(args, files, temp_dir, &gs, &errors);
  int err = errno;
  child = pid > 0 ? pid : 0;
  std::thread relay;
  if (pid > 0) relay = std::thread(relay_errors, errors, std::string(cmd) + ": " + name + ": ");
  block_signals(false);
  for (int fd : files) close(fd);
  errno = err;
  if (pid < 0) fail(name, "cannot run gs");

  FilterResult r = Filter(gs, text, ConvertOptions{charset, layout});
  std::fflush(text);
  int status = end_interpreter(writeError || r.end == StreamEnd::malformed);
  relay.join();
  cleanup();
  if (writeError) {
    say(name, std::string("cannot write standard output: ") + std::strerror(writeError));
    std::exit(1);
  }
  if (r.end == StreamEnd::malformed) {
    say(name, r.message);
    std::exit(1);
  }
  if (WIFSIGNALED(status)) {
    int signo = WTERMSIG(status);
    say(name, "interpreter killed by signal " + std::to_string(signo) + " (" +
                  strsignal(signo) + ")");
  } else if (r.end == StreamEnd::truncated) {
    say(name, "the interpreter's report ends inside a directive");
  }
  if (r.end != StreamEnd::complete || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    jobFailed = true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 0) cmd = argv[0];
  charset = LocaleCharset();
  // A closed standard descriptor is held by /dev/null, opened the wrong way
  // round so that using it still fails, lest one of our pipes take its place.
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) < 0) open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
  cookie_io_functions_t io = {};
  io.write = write_text;
  text = fopencookie(nullptr, "w", io);
  if (!text) {
    std::perror(cmd);
    return 1;
  }
  setvbuf(text, nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, 1 << 16);

  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (same_option(arg, "-landscape")) {
      orientation = 1;
    } else if (same_option(arg, "-landscapeOther")) {
      orientation = 2;
    } else if (same_option(arg, "-portrait")) {
      orientation = 0;
    } else if (same_option(arg, "-utf8")) {
      charset = Charset::utf8;
    } else if (same_option(arg, "-latin1")) {
      charset = Charset::latin1;
    } else if (same_option(arg, "-layout")) {
      layout = true;
    } else if (same_option(arg, "-nolayout")) {
      layout = false;
    } else if (std::strcmp(arg, "-") == 0) {
      do_it(nullptr);
    } else if (arg[0] == '-') {
      usage();
      return 1;
    } else {
      ++explicitFiles;
      do_it(arg);
    }
  }
  if (explicitFiles == 0) do_it(nullptr);
  return jobFailed ? 1 : 0;
}
