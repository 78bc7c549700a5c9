#pragma once
// The few operating-system services the driver needs, in Linux terms.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

// Where the private temporary directories go: $TMPDIR, or /tmp.
std::string TempRoot();

// Makes a new empty directory, owner-only, under root and returns its name;
// "" with errno set when it cannot.
std::string MakeTempDir(const std::string& root);

// Removes such a directory with the files in it. System calls only, so that
// the signal handler may call it.
void RemoveTempDir(const char* dir);

// Bytes the entries directly in dir take on disk, each kScratchBlock at
// least, so that a flood of empty files fills the space too.
uint64_t DiskUsage(const std::string& dir);
// What an entry of the scratch directory counts as at least.
constexpr uint64_t kScratchBlock = 4096;

// A new memory file with no name in any directory; -1 with errno set.
int MemoryFile(const char* name);
// Forbids every further change to a memory file's contents.
bool SealMemoryFile(int fd);

// Writes all of it, again after a short write; false with errno set.
bool WriteAll(int fd, const char* data, size_t size);

// The path of an executable program on PATH, or "".
std::string FindOnPath(const std::string& program);

// One process of a job: a program found on PATH, run in a process group of
// the job's own, with exactly the descriptors and environment given.
struct ChildSpec {
  std::vector<std::string> args;  // args[0] is the program
  std::vector<int> fds;           // the child's descriptor i is fds[i]
  std::vector<std::string> env;   // the whole environment
  pid_t group = 0;                // 0: a new group that the child leads
  uint64_t memoryBytes = 0;       // address space limit; 0 none
  uint64_t fileBytes = 0;         // largest file it may write; 0 none
};

// Starts the child. It dies when we do, even by SIGKILL, has no core dumps
// and holds no descriptor of ours but the ones given; every signal has its
// default action. Returns its pid, or -1 with errno set and *failed naming
// the step that failed: "fork", "setup" (its descriptors) or "exec".
pid_t Spawn(const ChildSpec& spec, const char** failed);

// A descriptor that becomes readable when the process ends; -1 on failure.
int ProcessFd(pid_t pid);

// Waits up to timeoutMs (-1: for ever) until fd is readable or stop is;
// returns 1 for fd, 2 for stop, 0 on timeout.
int WaitReadable(int fd, int stop, int timeoutMs);

// Makes the event descriptor stop readable, which ends the thread's waits
// (see WaitReadable), and waits for the thread to end.
void StopThread(std::thread& thread, int stop);
