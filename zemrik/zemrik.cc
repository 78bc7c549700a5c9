// zemrik: writes the batch file "zemrik.bat" that sets the variable zemrik
// to the base name of a file name, for batch scripts:
//
//   zemrik basename C:\DOCS\PAPER.PS   ->   set zemrik=c:\docs\paper<0x1A>
//
// Shares nothing with the converter.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using Arg = std::optional<std::string>;  // nullopt: the argument was not given

const char kBatchFile[] = "zemrik.bat";
const char kCommand[] = "set zemrik=";
const char kEndOfFile = 0x1A;

// The half-written batch file, removed on failure and by the signal handler.
// Set and cleared only while the handled signals are blocked, so the handler
// never sees half a name.
char tempPath[64];
sigset_t handledSignals;

bool IsTrimmedBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Leading space, TAB, CR and LF go; at the end only spaces do.
std::string Trim(const std::string& s) {
  size_t begin = 0;
  while (begin < s.size() && IsTrimmedBlank(s[begin])) ++begin;
  size_t end = s.size();
  while (end > begin && s[end - 1] == ' ') --end;
  return s.substr(begin, end - begin);
}

// ASCII letters only: the upper half of the byte range is left alone.
std::string FoldCase(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool IsBlank(const std::string& s) {
  for (char c : s)
    if (!IsTrimmedBlank(c)) return false;
  return true;
}

// From the end: a backslash first means the last component has no extension
// (nullopt); a full stop first (not the leading one) ends the base name. A
// name with neither is its own base name.
std::optional<std::string> BaseName(const std::string& name) {
  for (size_t i = name.size(); i >= 1; --i) {
    char c = name[i - 1];
    if (c == '\\') return std::nullopt;
    if (c == '.' && i > 1) return name.substr(0, i - 1);
  }
  return name;
}

// What in the base name the command interpreter would act on instead of
// taking it as the variable's text, described for a message; nullopt when
// every byte is literal after "set zemrik=".
//
// Such names are refused rather than quoted. The DOS interpreter has no
// quotes for set (a quote becomes part of the value, and the newer
// interpreter's quotes still expand %), "!" expands only under delayed
// expansion, which the batch file cannot know, and a line end or 0x1A ends
// the command whatever surrounds it. Refusing keeps every written line in
// its one plain form.
std::optional<std::string> UnsafePart(const std::string& base) {
  static const char kActedOn[] = "&|<>^()\"%!";
  for (size_t i = 0; i < base.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(base[i]);
    // TAB is literal in a set command's value; other controls end lines,
    // the file (0x1A) or the terminal's sense of the text.
    if ((c < 0x20 && c != '\t') || c == 0x7F) {
      char byte[16];
      std::snprintf(byte, sizeof byte, "byte 0x%02X", c);
      return byte;
    }
    if (std::strchr(kActedOn, c)) return std::string("\"") + base[i] + "\"";
    // Built-in commands take "/?" anywhere in their arguments as a request
    // for their help: the variable would not be set.
    if (c == '/' && i + 1 < base.size() && base[i + 1] == '?') return "\"/?\"";
  }
  return std::nullopt;
}

void RemoveTemp() {
  if (tempPath[0]) unlink(tempPath);
}

[[noreturn]] void Fail(int err) {
  RemoveTemp();
  std::fprintf(stderr, "zemrik: %s\n", std::strerror(err));
  std::exit(1);
}

// SA_RESETHAND has restored the default action: the signal raised again
// ends the program as it would have, once the handler returns.
void RemoveTempAndDie(int signo) {
  RemoveTemp();
  raise(signo);
}

bool EndsProgramByDefault(int signo) {
  switch (signo) {
    case SIGKILL: case SIGSTOP:  // cannot be caught
    case SIGCHLD: case SIGCONT: case SIGTSTP: case SIGTTIN: case SIGTTOU:
    case SIGURG: case SIGWINCH:
      return false;
    default:
      return true;
  }
}

// Every signal that would end the program removes the temporary file first.
// A signal ignored by the caller (nohup) stays ignored. A file size limit
// is a write error with a message instead of a silent death.
void CleanUpOnSignals() {
  signal(SIGXFSZ, SIG_IGN);
  sigemptyset(&handledSignals);
  for (int s = 1; s < NSIG; ++s) {
    struct sigaction old;
    if (s == SIGXFSZ || !EndsProgramByDefault(s)) continue;
    if (sigaction(s, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    sigaddset(&handledSignals, s);
  }
  struct sigaction sa = {};
  sa.sa_handler = RemoveTempAndDie;
  sa.sa_mask = handledSignals;
  sa.sa_flags = SA_RESETHAND;
  for (int s = 1; s < NSIG; ++s)
    if (sigismember(&handledSignals, s) == 1) sigaction(s, &sa, nullptr);
}

class HandledSignalsBlocked {
 public:
  HandledSignalsBlocked() { sigprocmask(SIG_BLOCK, &handledSignals, &saved_); }
  ~HandledSignalsBlocked() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

 private:
  sigset_t saved_;
};

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Opens a fresh file beside the batch file and records its name.
int CreateTemp() {
  for (unsigned n = 0;; ++n) {
    HandledSignalsBlocked blocked;
    // The name is made where it is kept, so the file opened is the one the
    // handler removes; it always fits (a pid and a count of at most 100).
    int length = std::snprintf(tempPath, sizeof tempPath, ".%s.%ld.%u", kBatchFile,
                               static_cast<long>(getpid()), n);
    if (length < 0 || static_cast<size_t>(length) >= sizeof tempPath) {
      tempPath[0] = '\0';
      Fail(ENAMETOOLONG);
    }
    int fd = open(tempPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    int err = errno;
    tempPath[0] = '\0';  // nothing of ours to remove
    if (err != EEXIST || n >= 100) Fail(err);
  }
}

// The new contents go to a fresh file beside the batch file and are renamed
// over it only when complete, so a failed or killed run never leaves a
// partial or truncated zemrik.bat behind.
void WriteBatchFile(const std::string& text) {
  // An existing batch file that we may not write stays a failure, as it
  // would be for a plain truncating open.
  struct stat st;
  if (lstat(kBatchFile, &st) == 0 && S_ISREG(st.st_mode) &&
      faccessat(AT_FDCWD, kBatchFile, W_OK, AT_EACCESS) != 0 && errno == EACCES)
    Fail(errno);

  int fd = CreateTemp();
  errno = 0;
  if (!WriteAll(fd, text)) {
    int err = errno ? errno : EIO;
    close(fd);
    Fail(err);
  }
  if (close(fd) != 0) Fail(errno);
  HandledSignalsBlocked blocked;
  if (rename(tempPath, kBatchFile) != 0) Fail(errno);
  tempPath[0] = '\0';
}

// Status 0 when the batch file was written, 1 when nothing was written.
// A name that cannot be written safely ends the program with a message.
int WriteBaseName(const Arg& file) {
  if (!file || IsBlank(*file)) return 1;
  std::optional<std::string> base = BaseName(FoldCase(Trim(*file)));
  if (!base) return 1;
  if (std::optional<std::string> unsafe = UnsafePart(*base)) {
    std::fprintf(stderr, "zemrik: %s in the base name is not safe in a batch file\n",
                 unsafe->c_str());
    std::exit(1);
  }

  std::string line = kCommand + *base;
  WriteBatchFile(line + kEndOfFile);
  errno = 0;
  std::fwrite(line.data(), 1, line.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) Fail(errno ? errno : EIO);
  return 0;
}

void RunCommand(const Arg& command, const Arg& file) {
  if (!command) return;
  if (FoldCase(Trim(*command)) == "basename") WriteBaseName(file);
}

}  // namespace

int main(int argc, char** argv) {
  CleanUpOnSignals();
  // Words beginning with "//" belong to the execution environment and
  // take no position.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "//", 2) != 0) args.push_back(argv[i]);

  Arg command, file;
  if (args.size() > 0) command = args[0];
  if (args.size() > 1) file = args[1];
  RunCommand(command, file);  // the status of WriteBaseName is not the exit status
  return 0;
}
