#include "driver/platform.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

bool is_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The response file lives beside the binary in a build tree, and under
// share/quillon next to bin/ once installed.
std::string response_dir() {
  char exe[kPathSize];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "";
  std::string dir(exe, n);
  dir.erase(dir.rfind('/') + 1);
  for (std::string candidate : {dir, dir + "../share/quillon/"})
    if (is_file(candidate + "quillon.gs")) return candidate;
  return "";
}

}  // namespace

int create_temp_file(char (&path)[kPathSize]) {
  const char* dir = std::getenv("TMPDIR");
  if (!dir || !*dir) dir = "/tmp";
  int n = std::snprintf(path, sizeof path, "%s/quillonXXXXXX", dir);
  if (n < 0 || static_cast<size_t>(n) >= sizeof path) {
    path[0] = '\0';
    errno = ENAMETOOLONG;
    return -1;
  }
  int fd = mkstemp(path);  // O_EXCL, mode 0600
  if (fd < 0) path[0] = '\0';
  return fd;
}

pid_t spawn_interpreter(const char* const* argv, int* out) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;

  std::vector<std::string> env;
  std::string lib = response_dir();
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "GS_LIB=", 7) == 0) {
      if (!lib.empty()) lib += ':';
      lib += *e + 7;
    } else {
      env.push_back(*e);
    }
  }
  if (!lib.empty()) env.push_back("GS_LIB=" + lib);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);

  pid_t child;
  int err = posix_spawnp(&child, "gs", &actions, &attr, const_cast<char* const*>(argv),
                         envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(fds[1]);
  if (err != 0) {
    close(fds[0]);
    errno = err;
    return -1;
  }
  *out = fds[0];
  return child;
}

bool wait_interpreter(pid_t child) {
  int status;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
