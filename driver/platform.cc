#include "driver/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

std::string response_file() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  for (auto dir : {exe.parent_path(), exe.parent_path() / "../share/quillon"}) {
    std::filesystem::path candidate = dir / "quillon.gs";
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return "";
}

std::string temp_root() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

std::string make_temp_dir(const std::string& root) {
  std::string path = root + "/quillonXXXXXX";
  return mkdtemp(path.data()) ? path : "";  // mode 0700
}

void remove_temp_dir(const char* dir) {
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

int memory_file() {
  return memfd_create("quillon-prelude", MFD_CLOEXEC | MFD_ALLOW_SEALING);
}

bool seal_memory_file(int fd) {
  return fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0;
}

bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

namespace {

std::vector<char*> pointers(std::vector<std::string>& words) {
  std::vector<char*> p;
  for (auto& w : words) p.push_back(w.data());
  p.push_back(nullptr);
  return p;
}

// In the child, between fork and exec: system calls only.
[[noreturn]] void run_child(pid_t parent, std::vector<int>& from, int started, char** argv,
                            char** envp) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);  // the parent died before the line above
  // Move everything above the numbers it goes to, then into place: a
  // source may sit on another's target.
  int top = static_cast<int>(from.size());
  bool ok = (started = fcntl(started, F_DUPFD_CLOEXEC, top)) >= 0;
  for (int t = 1; ok && t < top; ++t) ok = (from[t] = fcntl(from[t], F_DUPFD_CLOEXEC, top)) >= 0;
  for (int t = 1; ok && t < top; ++t) ok = dup2(from[t], t) == t;
  if (ok) {
    // Our handlers must not run here once the signals are let through.
    for (int s = 1; s < NSIG; ++s) {
      struct sigaction old;
      if (sigaction(s, nullptr, &old) == 0 && old.sa_handler != SIG_IGN &&
          old.sa_handler != SIG_DFL)
        signal(s, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execvpe("gs", argv, envp);
  }
  int err = errno;
  if (started >= 0) write_all(started, reinterpret_cast<const char*>(&err), sizeof err);
  _exit(127);
}

}  // namespace

pid_t spawn_interpreter(const std::vector<std::string>& args, const std::vector<int>& files,
                        const std::string& tmp, int* report, int* errors) {
  // report, errors, and the child's word on whether exec worked
  int p[6] = {-1, -1, -1, -1, -1, -1};
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  auto close_all = [&] {
    int err = errno;
    for (int fd : p) if (fd >= 0) close(fd);
    if (null >= 0) close(null);
    errno = err;
  };
  if (null < 0 || pipe2(p, O_CLOEXEC) || pipe2(p + 2, O_CLOEXEC) || pipe2(p + 4, O_CLOEXEC)) {
    close_all();
    return -1;
  }

  const char* const temps[] = {"TMPDIR=", "TEMP=", "TMP="};
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::none_of(std::begin(temps), std::end(temps),
                     [&](const char* t) { return std::strncmp(*e, t, std::strlen(t)) == 0; }))
      env.push_back(*e);
  for (const char* t : temps) env.push_back(t + tmp);
  std::vector<std::string> words = args;
  std::vector<char*> argv = pointers(words), envp = pointers(env);
  // What becomes the child's descriptor 1, 2, 3, 4 and on (0 stays ours).
  std::vector<int> from = {0, null, p[3], p[1]};
  from.insert(from.end(), files.begin(), files.end());

  pid_t parent = getpid();
  pid_t child = fork();
  if (child == 0) run_child(parent, from, p[5], argv.data(), envp.data());
  if (child < 0) {
    close_all();
    return -1;
  }
  for (int* fd : {&null, &p[1], &p[3], &p[5]}) {
    close(*fd);
    *fd = -1;
  }
  int err = 0;
  ssize_t n;
  while ((n = read(p[4], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  if (n == sizeof err) {  // gs could not be run
    waitpid(child, nullptr, 0);
    errno = err;
    close_all();
    return -1;
  }
  close(p[4]);
  *report = p[0];
  *errors = p[2];
  return child;
}
