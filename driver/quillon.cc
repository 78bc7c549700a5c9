// The converter's command line and job driver: one interpreter run per
// input, with the reporting prelude (and a rotation prelude) ahead of it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver/bundle.h"
#include "driver/platform.h"
#include "reader/ocr_ps.h"

namespace {

const char* cmd = "quillon";
int orientation = 0;  // 0 portrait, 1 landscape (rot270), 2 other landscape (rot90)
int explicitFiles = 0;
bool jobFailed = false;  // some interpreter run ended with a failure

// The current job's resources. The signal handler reads them, so they are
// plain buffers that are changed only while the handled signals are blocked.
char ocr_path[kPathSize];
char rotate_path[kPathSize];
int gs = -1;  // the interpreter's standard output
volatile sig_atomic_t child = 0;

constexpr int kHandledSignals[] = {SIGINT, SIGHUP, SIGTERM, SIGPIPE};

void block_signals(bool block) {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kHandledSignals) sigaddset(&set, s);
  sigprocmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

// Only async-signal-safe calls: the user asked us to stop, so stop the
// interpreter, remove the job's files and end.
void on_signal(int signo) {
  if (child > 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  if (rotate_path[0]) unlink(rotate_path);
  if (ocr_path[0]) unlink(ocr_path);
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
               "  -                read from stdin (default if no files specified)\n",
               cmd);
}

// Releases the job's stream and files, each once.
void cleanup() {
  block_signals(true);
  if (gs >= 0) {
    close(gs);
    gs = -1;
  }
  if (rotate_path[0]) unlink(rotate_path);
  rotate_path[0] = '\0';
  if (ocr_path[0]) unlink(ocr_path);
  ocr_path[0] = '\0';
  block_signals(false);
}

// Stops the job's interpreter at once, when its output is of no more use.
void stop_interpreter() {
  if (child > 0) {
    kill(child, SIGKILL);
    wait_interpreter(child);
    child = 0;
  }
}

// Ends the program for a failure of the system, after the job's clean-up.
[[noreturn]] void fail() {
  int err = errno;
  stop_interpreter();
  cleanup();
  errno = err;
  std::perror(cmd);
  std::exit(1);
}

// Writes the bundle to a new temporary file whose name goes into path.
void make_temp(Bundle bundle, char (&path)[kPathSize]) {
  block_signals(true);
  int fd = create_temp_file(path);
  block_signals(false);
  if (fd < 0) fail();
  std::FILE* f = fdopen(fd, "w");
  if (!f) {
    close(fd);
    fail();
  }
  bool written = putbundle(bundle, f);
  if (std::fclose(f) != 0 || !written) fail();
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
  struct sigaction sa = {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int s : kHandledSignals) sigaction(s, &sa, nullptr);

  make_temp(ocr, ocr_path);
  if (orientation == 1) make_temp(rot270, rotate_path);
  if (orientation == 2) make_temp(rot90, rotate_path);

  std::vector<const char*> argv = {"gs", "@quillon.gs", ocr_path};
  if (rotate_path[0]) argv.push_back(rotate_path);
  if (file) {
    argv.push_back("--");
    argv.push_back(file);
  } else {
    argv.push_back("-");
  }
  argv.push_back(nullptr);

  block_signals(true);
  pid_t pid = spawn_interpreter(argv.data(), &gs);
  child = pid > 0 ? pid : 0;
  block_signals(false);
  if (pid < 0) fail();

  FilterResult r = Filter(gs, stdout);
  std::fflush(stdout);
  if (r.end != StreamEnd::complete) {
    stop_interpreter();
    cleanup();
    if (r.end == StreamEnd::truncated) std::exit(1);
    std::fputs(r.message, stderr);
    std::fflush(stderr);
    std::abort();
  }
  cleanup();
  if (!wait_interpreter(child)) jobFailed = true;
  child = 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 0) cmd = argv[0];
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (same_option(arg, "-landscape")) {
      orientation = 1;
    } else if (same_option(arg, "-landscapeOther")) {
      orientation = 2;
    } else if (same_option(arg, "-portrait")) {
      orientation = 0;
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
  if (std::fflush(stdout) != 0) {
    std::perror(cmd);
    return 1;
  }
  return jobFailed ? 1 : 0;
}
