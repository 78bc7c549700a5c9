#pragma once
// Signals: every one that would end the converter first ends the current
// job's processes and removes its temporary directory, then ends the
// converter by the same signal, so that a shell sees how it ended.
#include <signal.h>
#include <sys/types.h>

#include <string>

// For every signal that ends a program by default and is not ignored
// already; SIGXFSZ is ignored, so that a write beyond the file size limit
// fails and is reported.
void InstallSignalHandlers();

// What the handlers clean up; changed only with the signals blocked.
void SetJobGroup(pid_t group);               // 0: none
void SetJobScratch(const std::string& dir);  // "": none

// Blocks every signal while it lives: for starting threads, which keep
// the mask, so that only the main thread takes signals.
class SignalsBlocked {
 public:
  SignalsBlocked();
  ~SignalsBlocked();

 private:
  sigset_t saved;
};
