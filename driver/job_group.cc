/*
 * Starts a job's children in one process group, kills them together and reaps each once, keeping
 * its status. The first child started leads the group, and its pid is the group's number. leader
 * is positive while that number may be signalled, and negative once the leader is reaped.
 * ProcessEnd waits for one process to end without reaping it, so its status is still there for
 * Reap.
 */
#include "driver/job_group.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "driver/signals.h"

void JobGroup::Box(std::vector<std::string> environment, uint64_t memory, uint64_t files) {
  env = std::move(environment);
  memoryBytes = memory;
  fileBytes = files;
}

pid_t JobGroup::Start(ChildSpec child, const char** failed) {
  child.env = env;
  child.memoryBytes = memoryBytes;
  child.fileBytes = fileBytes;
  pid_t group = leader;
  child.group = group > 0 ? group : 0;
  pid_t pid;
  {
    // A handler run between Spawn and SetJobGroup would not know of the new group.
    SignalsBlocked blocked;
    pid = Spawn(child, failed);
    if (pid > 0 && group <= 0) {
      SetJobGroup(pid);
      leader = pid;
    }
  }
  if (pid > 0) children.push_back({pid});
  return pid;
}

void JobGroup::Kill() {
  pid_t group = leader;
  if (group > 0) kill(-group, SIGKILL);
}

JobGroup::Child* JobGroup::Find(pid_t pid) {
  for (auto& child : children)
    if (child.pid == pid) return &child;
  return nullptr;
}

int JobGroup::Reap(pid_t pid, bool killFirst) {
  Child* child = Find(pid);
  if (!child) return 0;
  if (!child->reaped) {
    if (killFirst) kill(pid, SIGKILL);
    bool leads = pid == leader;
    // Withdrawn before waitpid frees the pid, as the system may then give the number to another
    // process.
    if (leads) SetJobGroup(0);
    // Stays -1 if waitpid fails, a value for which WIFEXITED is false.
    child->status = -1;
    while (waitpid(pid, &child->status, 0) < 0 && errno == EINTR) {
    }
    child->reaped = true;
    if (leads) leader = -pid;
  }
  return child->status;
}

void JobGroup::End() {
  pid_t group = leader;
  if (group > 0) {
    kill(-group, SIGKILL);  // the leader is not yet reaped: the group is still ours
    Reap(group, false);
  }
  for (auto& child : children)
    if (!child.reaped) Reap(child.pid, false);
}

int JobGroup::Status(pid_t pid) const {
  for (auto& child : children)
    if (child.pid == pid) return child.status;
  return 0;
}

ProcessEnd::ProcessEnd(pid_t pid) : pid(pid), fd(pid > 0 ? ProcessFd(pid) : -1) {}

bool ProcessEnd::Wait(int timeoutMs) const {
  if (pid <= 0) return true;
  if (fd.Valid()) return WaitReadable(fd.Get(), -1, timeoutMs) == 1;
  for (int waited = 0;; waited += 10) {  // no process descriptor: look now and then
    siginfo_t info = {};
    // WNOWAIT leaves the child to be reaped later. With WNOHANG the call also returns 0 when
    // nothing has ended, so si_pid, zeroed beforehand, tells the two apart.
    if (waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0)
      return true;
    // Checked after the look: a timeout of 2000 gives 201 looks and 200 sleeps of 10 ms, and one
    // of 0 still looks once.
    if (waited >= timeoutMs) return false;
    usleep(10000);
  }
}
