/*
 * Turns the record of how a job ended into a result and the messages that explain it. A stop that
 * cut the job short is judged first and by itself. Only without one are the producer's wait status
 * and the flags of its report weighed, the more specific causes before the general ones. Nothing
 * is kept between calls, and nothing is printed here.
 */
#include "driver/judge.h"

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>

namespace {

// %g keeps six significant digits and drops trailing zeros: 1.5 gives "1.5", 2 gives "2", 1e6
// gives "1e+06".
std::string Number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

// The text is compared, so just "1" is singular: "0" and "0.5" take the s.
std::string Plural(const std::string& count, const char* unit) {
  return count + " " + unit + (count == "1" ? "" : "s");
}

std::string SignalText(int signo) {
  return "signal " + std::to_string(signo) + " (" + strsignal(signo) + ")";
}

std::string ScratchLimitReached(const Settings& settings) {
  return "scratch space limit of " + std::to_string(settings.scratchMegabytes) + " MB reached";
}

constexpr const char* kNoText = "no text";

bool ExitedWell(int status) {
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::string TimeLimitReached(double seconds) {
  return "time limit of " + Plural(Number(seconds), "second") + " reached";
}

Verdict Judge(const JobEnd& end, const Settings& settings) {
  Verdict verdict;
  // Adds to the messages gathered so far rather than replacing them.
  auto fail = [&](const std::string& message) {
    verdict.messages.push_back(message);
    verdict.result = JobResult::failed;
    return verdict;
  };
  switch (end.stop) {
    case StopReason::writeError:
      verdict.messages.push_back(std::string("cannot write standard output: ") +
                                 std::strerror(end.writeError));
      verdict.result = JobResult::fatal;
      return verdict;
    // The producer was stopped on purpose, so neither its status nor an incomplete report counts
    // against the job.
    case StopReason::lastPage:
      if (!end.wroteText) verdict.messages.push_back(kNoText);
      return verdict;
    case StopReason::decodeError:
    case StopReason::malformed:  // the reader says it is the report's fault
      return fail(end.stopMessage);
    case StopReason::timeLimit:
      return fail(TimeLimitReached(settings.timeoutSeconds));
    case StopReason::scratchLimit:
      return fail(ScratchLimitReached(settings));
    case StopReason::none:
      break;
  }
  int status = end.producerStatus;
  // Death by the file size limit is told as the scratch limit, not as a signal.
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) return fail(ScratchLimitReached(settings));
  // Both are needed: exit status 0 does not make up for an incomplete report, nor a complete
  // report for a bad exit.
  bool failed = !end.complete || !ExitedWell(status);
  if (end.loadFailure)
    return fail(settings.memoryMegabytes
                    ? "memory limit of " + std::to_string(settings.memoryMegabytes) +
                          " MB is too small to start the " + end.producerName
                    : "the " + end.producerName + " cannot load its libraries");
  // A memory error that the producer got over is no failure. With a limit of 0 there is none to
  // name, and the job fails without this message.
  if (settings.memoryMegabytes && failed && end.memoryError)
    return fail("memory limit of " + std::to_string(settings.memoryMegabytes) + " MB reached");
  if (!end.producerFailure.empty()) verdict.messages.push_back(end.producerFailure);
  // A killed producer may well leave a directive unfinished; the signal is the cause, so it alone
  // is told.
  if (WIFSIGNALED(status))
    verdict.messages.push_back(end.producerName + " killed by " + SignalText(WTERMSIG(status)));
  else if (end.truncated)
    verdict.messages.push_back("the " + end.producerName + "'s report ends inside a directive");
  // Pages asked for that the document does not have: none was converted.
  if (!failed && settings.firstPage > 1 && settings.firstPage > end.pages)
    return fail("no page " + std::to_string(settings.firstPage) + ": the document has " +
                Plural(std::to_string(end.pages), "page"));
  // Text the converter could not read is not a conversion: the document
  // fails, with what was read written.
  if (end.unreadText) {
    verdict.messages.push_back("text in a composite font was not read");
    failed = true;
  }
  verdict.result = failed ? JobResult::failed : JobResult::converted;
  // A document converted without a word, as a scan without its text is:
  // in a batch of thousands, said so that it can be found.
  if (!failed && !end.wroteText) verdict.messages.push_back(kNoText);
  return verdict;
}
