#pragma once
// The processes of one job: one process group, led by the first to
// start, every process in it boxed in by the job's limits and given the
// job's environment; ended whole and reaped, every wait bounded.
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/fd.h"
#include "driver/platform.h"

// What every child of a job is given besides its own files.
struct ChildFiles {
  Fd nullRead, nullWrite;  // /dev/null
  Fd messages;             // the write end of the relay's pipe
};

class JobGroup {
 public:
  JobGroup() = default;
  JobGroup(const JobGroup&) = delete;
  JobGroup& operator=(const JobGroup&) = delete;
  ~JobGroup() { End(); }

  // The box of every child started after it.
  void Box(std::vector<std::string> environment, uint64_t memoryBytes, uint64_t fileBytes);
  // Starts the program in the group, its environment, group and limits
  // those of the box; the pid, or -1 with errno set and *failed as Spawn
  // tells. The first to start leads the group, whose number the signal
  // handlers end.
  pid_t Start(ChildSpec child, const char** failed);
  bool Started() const { return leader > 0; }
  // SIGKILL to every process in the group; from any thread.
  void Kill();
  // Reaps one child now, killing it first unless it has ended (a tool
  // whose output was read); its wait status.
  int Reap(pid_t pid, bool kill);
  // Kills the group, then reaps every child not reaped yet, the leader
  // first: its number may be another's once it is reaped.
  void End();
  // A reaped child's wait status; 0 for one never started.
  int Status(pid_t pid) const;

 private:
  struct Child {
    pid_t pid;
    int status = 0;
    bool reaped = false;
  };
  Child* Find(pid_t pid);

  std::vector<std::string> env;
  uint64_t memoryBytes = 0, fileBytes = 0;
  std::atomic<pid_t> leader{0};  // negated once reaped
  std::vector<Child> children;   // the main thread's only
};

// Watches one process's end: a process descriptor where there is one,
// else a look now and then.
class ProcessEnd {
 public:
  explicit ProcessEnd(pid_t pid = 0);
  // Readable once the process has ended; -1 when there is no descriptor.
  int Descriptor() const { return fd.Get(); }
  // Whether it has ended, waiting up to timeoutMs; it is left unreaped.
  bool Wait(int timeoutMs) const;

 private:
  pid_t pid;
  Fd fd;
};
