#pragma once
// A step of a job that failed: what is said about it, with the
// document's name, and whether the run stops there.
#include <cerrno>
#include <cstring>
#include <string>

struct StepFailure {
  std::string message;
  bool fatal = false;  // every later input would meet it too
};

// Sets *failure; false, so that a step can return it.
inline bool Failed(StepFailure* failure, std::string message, bool fatal) {
  failure->message = std::move(message);
  failure->fatal = fatal;
  return false;
}

// What, and errno's text.
inline std::string SystemError(const std::string& what) {
  return what + ": " + std::strerror(errno);
}
