// zemrik: writes the batch file "zemrik.bat" that sets the variable zemrik
// to the base name of a file name, for batch scripts:
//
//   zemrik basename C:\DOCS\PAPER.PS   ->   set zemrik=c:\docs\paper<0x1A>
//
// Shares nothing with the converter.
#include <fcntl.h>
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

std::string temp_path;  // the half-written batch file, removed on failure

bool IsLeadBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Leading space, TAB, CR and LF go; at the end only spaces do.
std::string Trim(const std::string& s) {
  size_t begin = 0;
  while (begin < s.size() && IsLeadBlank(s[begin])) ++begin;
  size_t end = s.size();
  while (end > begin && s[end - 1] == ' ') --end;
  return s.substr(begin, end - begin);
}

// ASCII letters only: the upper half of the byte range is left alone.
std::string Fold(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool IsBlank(const std::string& s) {
  for (char c : s)
    if (!IsLeadBlank(c)) return false;
  return true;
}

[[noreturn]] void fail(int err) {
  if (!temp_path.empty()) unlink(temp_path.c_str());
  std::fprintf(stderr, "zemrik: %s\n", std::strerror(err));
  std::exit(1);
}

bool write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The new contents go to a fresh file beside the batch file and are renamed
// over it only when complete, so a failed run never leaves a partial or
// truncated zemrik.bat behind.
void write_batch(const std::string& text) {
  // An existing batch file that we may not write stays a failure, as it
  // would be for a plain truncating open.
  struct stat st;
  if (lstat(kBatchFile, &st) == 0 && S_ISREG(st.st_mode) &&
      faccessat(AT_FDCWD, kBatchFile, W_OK, AT_EACCESS) != 0 && errno == EACCES)
    fail(errno);

  int fd = -1;
  for (unsigned n = 0; fd < 0; ++n) {
    temp_path = std::string(".") + kBatchFile + "." + std::to_string(getpid()) + "." +
                std::to_string(n);
    fd = open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || n >= 100)) {
      int err = errno;
      temp_path.clear();  // not ours: never remove it
      fail(err);
    }
  }
  errno = 0;
  if (!write_all(fd, text)) {
    int err = errno ? errno : EIO;
    close(fd);
    fail(err);
  }
  if (close(fd) != 0) fail(errno);
  if (rename(temp_path.c_str(), kBatchFile) != 0) fail(errno);
  temp_path.clear();
}

// Status 0 when the batch file was written, 1 when nothing was written.
int BASENAME(const Arg& file) {
  if (!file || IsBlank(*file)) return 1;
  std::string name = Fold(Trim(*file));

  // From the end: a backslash first means the last component has no
  // extension; a full stop first (not the leading one) ends the base name.
  std::string base = name;  // no extension, no directory: the whole name
  for (size_t i = name.size(); i >= 1; --i) {
    char c = name[i - 1];
    if (c == '\\') return 1;
    if (c == '.' && i > 1) {
      base = name.substr(0, i - 1);
      break;
    }
  }

  std::string line = kCommand + base;
  write_batch(line + kEndOfFile);
  errno = 0;
  std::fwrite(line.data(), 1, line.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) fail(errno ? errno : EIO);
  return 0;
}

void ZEMRIK(const Arg& command, const Arg& file) {
  if (!command) return;
  if (Fold(Trim(*command)) == "basename") BASENAME(file);
}

}  // namespace

int main(int argc, char** argv) {
  // Words beginning with "//" belong to the execution environment and
  // take no position.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "//", 2) != 0) args.push_back(argv[i]);

  Arg command, file;
  if (args.size() > 0) command = args[0];
  if (args.size() > 1) file = args[1];
  ZEMRIK(command, file);  // the status of BASENAME is not the exit status
  return 0;
}
