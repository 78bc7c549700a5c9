#include "driver/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

std::string TempRoot() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

std::string MakeTempDir(const std::string& root) {
  std::string path = root + "/quillonXXXXXX";
  return mkdtemp(path.data()) ? path : "";  // mode 0700
}

void RemoveTempDir(const char* dir) {
  // Only the interpreter writes there, and it makes no directories.
  for (int pass = 0; pass < 3 && rmdir(dir) != 0 && errno == ENOTEMPTY; ++pass) {
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    alignas(dirent64) char buffer[4096];
    ssize_t n;
    while ((n = getdents64(fd, buffer, sizeof buffer)) > 0) {
      for (ssize_t at = 0; at < n;) {
        auto* entry = reinterpret_cast<dirent64*>(buffer + at);
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
          unlinkat(fd, entry->d_name, 0);
        at += entry->d_reclen;
      }
    }
    close(fd);
  }
}

uint64_t DiskUsage(const std::string& dir) {
  uint64_t bytes = 0;
  DIR* d = opendir(dir.c_str());
  if (!d) return 0;
  while (dirent* entry = readdir(d)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    // Every entry takes a block at least, an empty file too.
    struct stat st;
    uint64_t used = 0;
    if (fstatat(dirfd(d), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
      used = static_cast<uint64_t>(st.st_blocks) * 512;
    bytes += std::max(used, kScratchBlock);
  }
  closedir(d);
  return bytes;
}

int MemoryFile(const char* name) {
  return memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
}

bool SealMemoryFile(int fd) {
  return fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return "";
}

namespace {

std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> p;
  for (auto& w : words) p.push_back(w.data());
  p.push_back(nullptr);
  return p;
}

void LowerLimit(int resource, uint64_t bytes) {
  struct rlimit limit;
  if (bytes == 0 || getrlimit(resource, &limit) != 0) return;
  if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > bytes) limit.rlim_max = bytes;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(resource, &limit);
}

// What the child tells when it cannot become the program.
struct ChildFailure {
  int step;  // 0: its descriptors and limits, 1: exec
  int error;
};

// In the child, between fork and exec: system calls only.
[[noreturn]] void RunChild(pid_t parent, const ChildSpec& spec, std::vector<int>& from, int started,
                           char** argv, char** envp) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);  // the parent died before the line above
  setpgid(0, spec.group);
  // Move what sits below the numbers it goes to above them, then all into
  // place: a source may sit on another's target. Few new descriptors, so
  // that a tight descriptor limit still lets the child start.
  int top = static_cast<int>(from.size());
  ChildFailure failure = {0, 0};
  bool ok = true;
  if (started < top) {
    int moved = fcntl(started, F_DUPFD_CLOEXEC, top);
    ok = moved >= 0;
    if (ok) started = moved;  // else nothing has moved yet, and it stays where it is
  }
  for (int t = 0; ok && t < top; ++t)
    if (from[t] < top) ok = (from[t] = fcntl(from[t], F_DUPFD_CLOEXEC, top)) >= 0;
  for (int t = 0; ok && t < top; ++t) ok = dup2(from[t], t) == t;
  if (ok) {
    struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    LowerLimit(RLIMIT_AS, spec.memoryBytes);
    LowerLimit(RLIMIT_FSIZE, spec.fileBytes);
    // Nothing of ours, handlers or ignored signals, carries over.
    for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
    sigset_t noneBlocked;
    sigemptyset(&noneBlocked);
    sigprocmask(SIG_SETMASK, &noneBlocked, nullptr);
    execvpe(argv[0], argv, envp);
    failure.step = 1;
  }
  failure.error = errno;
  WriteAll(started, reinterpret_cast<const char*>(&failure), sizeof failure);
  _exit(127);
}

}  // namespace

pid_t Spawn(const ChildSpec& spec, const char** failed) {
  *failed = "fork";
  int status[2];  // the child's word on whether exec worked
  if (pipe2(status, O_CLOEXEC) != 0) return -1;
  std::vector<std::string> words = spec.args, env = spec.env;
  std::vector<char*> argv = Pointers(words), envp = Pointers(env);
  std::vector<int> from = spec.fds;

  pid_t parent = getpid();
  pid_t child = fork();
  if (child == 0) RunChild(parent, spec, from, status[1], argv.data(), envp.data());
  int err = errno;
  close(status[1]);
  if (child < 0) {
    close(status[0]);
    errno = err;
    return -1;
  }
  // Here too, so that the group exists once we return.
  setpgid(child, spec.group ? spec.group : child);
  ChildFailure failure;
  ssize_t n;
  while ((n = read(status[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  close(status[0]);
  if (n == sizeof failure) {  // the program could not be run
    waitpid(child, nullptr, 0);
    *failed = failure.step == 1 ? "exec" : "setup";
    errno = failure.error;
    return -1;
  }
  return child;
}

int ProcessFd(pid_t pid) {
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

void StopThread(std::thread& thread, int stop) {
  if (!thread.joinable()) return;
  uint64_t one = 1;
  if (write(stop, &one, sizeof one) < 0) {
  }
  thread.join();
}

int WaitReadable(int fd, int stop, int timeoutMs) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
  for (;;) {
    int n = poll(fds, 2, timeoutMs);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    if (fds[1].revents) return 2;
    return 1;
  }
}
