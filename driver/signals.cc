#include "driver/signals.h"

#include <limits.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "driver/platform.h"

namespace {

volatile sig_atomic_t jobGroup = 0;
volatile sig_atomic_t hasScratch = 0;
// mkdtemp makes no path longer than the system takes, so one always fits.
char scratchPath[PATH_MAX];

// Only async-signal-safe calls.
void EndBySignal(int signo) {
  pid_t group = jobGroup;
  if (group > 0) {
    kill(-group, SIGKILL);
    // Our own children in it; they are dead or dying.
    while (waitpid(-group, nullptr, 0) > 0 || errno == EINTR) {
    }
  }
  if (hasScratch) RemoveTempDir(scratchPath);
  signal(signo, SIG_DFL);
  raise(signo);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signo);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

bool EndsByDefault(int signo) {
  switch (signo) {
    case SIGCHLD:
    case SIGCONT:
    case SIGSTOP:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGURG:
    case SIGWINCH:
    case SIGKILL:
    case SIGXFSZ:
      return false;
  }
  return true;
}

}  // namespace

void InstallSignalHandlers() {
  signal(SIGXFSZ, SIG_IGN);
  struct sigaction action = {};
  action.sa_handler = EndBySignal;
  sigfillset(&action.sa_mask);  // one handler at a time, and nothing else
  for (int s = 1; s < NSIG; ++s) {
    if (!EndsByDefault(s) || (s > SIGSYS && s < SIGRTMIN)) continue;  // the C library's own
    struct sigaction old;
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_DFL &&
        !(old.sa_flags & SA_SIGINFO))
      sigaction(s, &action, nullptr);
  }
}

void SetJobGroup(pid_t group) {
  SignalsBlocked blocked;
  jobGroup = group;
}

void SetJobScratch(const std::string& dir) {
  SignalsBlocked blocked;
  hasScratch = 0;
  if (dir.empty() || dir.size() >= sizeof scratchPath) return;
  std::memcpy(scratchPath, dir.c_str(), dir.size() + 1);
  hasScratch = 1;
}

SignalsBlocked::SignalsBlocked() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &saved);
}

SignalsBlocked::~SignalsBlocked() {
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}
