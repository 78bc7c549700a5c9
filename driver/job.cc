#include "driver/job.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/bundle.h"
#include "driver/messages.h"
#include "driver/platform.h"
#include "driver/signals.h"
#include "reader/ocr_ps.h"

namespace {

// The descriptor at which the interpreter finds its first prelude; the
// others and the document follow. Below it: 0 and 1 are /dev/null, 2 the
// pipe of its messages and 3 that of its report.
constexpr int kFirstFile = 4;
// How long an interpreter that ended its report may take to end itself.
constexpr int kEndingMs = 2000;
// How often the watchdog looks at the clock and the scratch space.
constexpr int kWatchMs = 100;

constexpr uint64_t kMegabyte = 1 << 20;
// How long pdffonts may take to list a PDF's fonts (less, under a shorter
// time limit), and how much of its listing is read: past either the PDF
// goes to pdftops.
constexpr double kFontListSeconds = 10;
constexpr size_t kLongestFontList = 1 << 20;

std::string SystemError(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// Holds the bundle in a sealed memory file, which the interpreter reads as
// /dev/fd/N: there is no prelude file for a job to find or change.
int HoldBundle(Bundle bundle) {
  int fd = MemoryFile("quillon-prelude");
  if (fd < 0) return -1;
  std::FILE* f = fdopen(fcntl(fd, F_DUPFD_CLOEXEC, 0), "w");
  bool written = f && PutBundle(bundle, f);
  if ((f && std::fclose(f) != 0) || !written || !SealMemoryFile(fd)) {
    int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

// The words of the interpreter's options, one a line.
std::vector<std::string> InterpreterOptions() {
  std::vector<std::string> words;
  for (Bundle line = interpreterOptions; *line; ++line) {
    std::string word = *line;
    while (!word.empty() && (word.back() == '\n' || word.back() == '\r')) word.pop_back();
    if (!word.empty() && word[0] != '#') words.push_back(word);
  }
  return words;
}

std::string Number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

std::string Plural(const std::string& count, const char* unit) {
  return count + " " + unit + (count == "1" ? "" : "s");
}

std::string SignalText(int signo) {
  return "signal " + std::to_string(signo) + " (" + strsignal(signo) + ")";
}

}  // namespace

Job::~Job() {
  CleanUp();
}

JobResult Job::Run() {
  name = spec.file.empty() ? "-" : spec.file;
  bool started = OpenInput() && MakeScratch() && PreparePreludes() && PrepareDocument() &&
                 StartInterpreter() && (!input.IsPdf() || StartPdfConverter()) && StartWatching();
  if (!started) {
    if (interpreter > 0) EndProcesses();
    CleanUp();
    return outcome;
  }
  ReadReport();
  EndProcesses();
  return Judge();
}

bool Job::Fail(const std::string& message, JobResult result) {
  Say(name, message);
  outcome = result;
  return false;
}

std::string Job::TimeLimitReached() const {
  return "time limit of " + Plural(Number(settings.timeoutSeconds), "second") + " reached";
}

bool Job::OpenInput() {
  std::string complaint;
  if (!input.Open(spec.file, &complaint, settings.timeoutSeconds))
    return Fail(input.TimedOut() ? TimeLimitReached() : complaint);
  if (input.IsPdf() && FindOnPath("pdftops").empty())
    return Fail("cannot convert a PDF: pdftops, of poppler-utils, is not on PATH");
  return true;
}

// The job may write in this directory only, and it sees nothing else of
// ours or of any other run.
bool Job::MakeScratch() {
  std::string root = TempRoot();
  {
    SignalsBlocked blocked;
    scratch = MakeTempDir(root);
    SetJobScratch(scratch);
  }
  return !scratch.empty() || Fail(SystemError("temporary directory " + root), JobResult::fatal);
}

bool Job::PreparePreludes() {
  preludes.push_back(HoldBundle(ocr));
  if (settings.orientation != Orientation::portrait)
    preludes.push_back(HoldBundle(settings.orientation == Orientation::landscape ? rot270 : rot90));
  for (int fd : preludes)
    if (fd < 0) return Fail(SystemError("cannot hold the prelude"), JobResult::fatal);
  return true;
}

// The interpreter reads the document from a descriptor: a regular file as
// it is, anything else through a pipe that the driver fills.
bool Job::PrepareDocument() {
  nullRead = open("/dev/null", O_RDONLY | O_CLOEXEC);
  nullWrite = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nullRead < 0 || nullWrite < 0)
    return Fail(SystemError("cannot open /dev/null"), JobResult::fatal);
  if (input.IsPdf()) {
    if (input.Direct()) {
      pdfSource = fcntl(input.Descriptor(), F_DUPFD_CLOEXEC, 0);
      if (pdfSource < 0) return Fail(SystemError("cannot hold the document"), JobResult::fatal);
    } else {
      std::string complaint;
      auto stream = input.TakeStream();
      pdfSource = CopyToMemoryFile(*stream, &complaint);
      if (pdfSource < 0) return Fail(complaint);
    }
    // The converter writes the document's PostScript into this pipe.
    int converted[2];
    if (pipe2(converted, O_CLOEXEC) != 0)
      return Fail(SystemError("cannot make a pipe for the PDF's PostScript"), JobResult::fatal);
    document = converted[0];
    pdfOutput = converted[1];
    return true;
  }
  if (input.Direct()) {
    document = fcntl(input.Descriptor(), F_DUPFD_CLOEXEC, 0);
    return document >= 0 || Fail(SystemError("cannot hold the document"), JobResult::fatal);
  }
  int pipe[2];
  if (pipe2(pipe, O_CLOEXEC) != 0)
    return Fail(SystemError("cannot make a pipe for the document"), JobResult::fatal);
  document = pipe[0];
  SignalsBlocked blocked;  // the feeder's thread keeps them blocked
  if (!feeder.Start(input.TakeStream(), pipe[1], [this] { Stop(StopReason::decodeError); }))
    return Fail(SystemError("cannot start reading the document"), JobResult::fatal);
  return true;
}

std::vector<std::string> Job::Environment() const {
  std::vector<std::string> env;
  for (const char* variable : {"TMPDIR", "TEMP", "TMP"})
    env.push_back(std::string(variable) + "=" + scratch);
  // Where the user keeps the interpreter's library and fonts.
  for (const char* variable : {"GS_LIB", "GS_FONTPATH"})
    if (const char* value = std::getenv(variable))
      env.push_back(std::string(variable) + "=" + value);
  return env;
}

bool Job::StartInterpreter() {
  int report[2], errors[2];
  if (pipe2(report, O_CLOEXEC) != 0)
    return Fail(SystemError("cannot make a pipe for the report"), JobResult::fatal);
  reportRead = report[0];
  if (pipe2(errors, O_CLOEXEC) != 0) {
    close(report[1]);
    return Fail(SystemError("cannot make a pipe for messages"), JobResult::fatal);
  }
  errorRead = errors[0];
  errorWrite = errors[1];

  ChildSpec child;
  child.args = {"gs"};
  for (auto& word : InterpreterOptions()) child.args.push_back(word);
  child.fds = {nullRead, nullWrite, errorWrite, report[1]};
  for (size_t i = 0; i < preludes.size(); ++i) {
    child.fds.push_back(preludes[i]);
    child.args.push_back("/dev/fd/" + std::to_string(kFirstFile + i));
  }
  child.args.push_back("--");
  child.args.push_back("/dev/fd/" + std::to_string(child.fds.size()));
  child.fds.push_back(document);
  child.env = Environment();
  child.memoryBytes = settings.memoryMegabytes * kMegabyte;
  child.fileBytes = settings.scratchMegabytes * kMegabyte;

  const char* failed;
  pid_t pid;
  {
    SignalsBlocked blocked;
    pid = Spawn(child, &failed);
    if (pid > 0) SetJobGroup(pid);
  }
  int err = errno;
  close(report[1]);
  CloseFd(document);
  for (int& fd : preludes) CloseFd(fd);
  errno = err;
  if (pid < 0)
    return Fail(SystemError(std::strcmp(failed, "exec") == 0    ? "cannot run gs"
                            : std::strcmp(failed, "setup") == 0 ? "cannot give gs its files"
                                                                : "cannot start gs"),
                JobResult::fatal);
  interpreter = pid;
  interpreterEnded = ProcessFd(pid);
  // The feeder may have failed before there was an interpreter to stop.
  if (stopReason != StopReason::none) kill(-pid, SIGKILL);
  return true;
}

// A poppler program on the PDF as /dev/fd/3, in the job's group, boxed in
// as the interpreter is, over the pages asked for.
ChildSpec Job::PdfTool(const char* program, std::vector<std::string> options, int out,
                       int err) const {
  ChildSpec child;
  child.args = {program};
  child.args.insert(child.args.end(), options.begin(), options.end());
  if (settings.firstPage > 1)
    child.args.insert(child.args.end(), {"-f", std::to_string(settings.firstPage)});
  if (settings.lastPage > 0)
    child.args.insert(child.args.end(), {"-l", std::to_string(settings.lastPage)});
  child.args.push_back("/dev/fd/3");
  child.fds = {nullRead, out, err, pdfSource};
  child.env = Environment();
  child.group = interpreter;
  child.memoryBytes = settings.memoryMegabytes * kMegabyte;
  child.fileBytes = settings.scratchMegabytes * kMegabyte;
  return child;
}

// Whether the PDF is better read through pdftocairo: pdftops writes a
// CID-keyed font as a composite font whose glyphs say nothing of their
// text, where pdftocairo names them by it; but it loses the names of Type 3
// glyphs, which pdftops keeps. So: some font CID-keyed, none Type 3, as
// pdffonts lists them.
bool Job::PdfWantsCairo() {
  if (FindOnPath("pdftocairo").empty() || FindOnPath("pdffonts").empty()) return false;
  int list[2];
  if (pipe2(list, O_CLOEXEC) != 0) return false;
  const char* failed;
  pid_t pid = Spawn(PdfTool("pdffonts", {}, list[1], nullWrite), &failed);
  close(list[1]);
  std::string listing;
  char buffer[4096];
  double seconds = kFontListSeconds;
  if (settings.timeoutSeconds > 0) seconds = std::min(seconds, settings.timeoutSeconds);
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(seconds));
  bool whole = false;  // read to its end
  while (pid > 0 && listing.size() < kLongestFontList) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0 || WaitReadable(list[0], -1, static_cast<int>(left)) != 1) break;
    ssize_t n = read(list[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    whole = n == 0;
    if (n <= 0) break;
    listing.append(buffer, static_cast<size_t>(n));
  }
  close(list[0]);
  if (pid > 0) {
    if (!whole) kill(pid, SIGKILL);
    int status = -1;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    whole = whole && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  if (!whole) return false;
  // Each font a line below the rule of dashes: its name, then its type.
  bool cid = false, type3 = false, listed = false;
  size_t at = 0;
  for (size_t end; at < listing.size(); at = end + 1) {
    end = listing.find('\n', at);
    if (end == std::string::npos) end = listing.size();
    std::string line = listing.substr(at, end - at);
    if (!listed) {
      listed = line.compare(0, 4, "----") == 0;
      continue;
    }
    size_t type = line.find_first_not_of(' ', line.find(' '));
    if (type == std::string::npos) continue;
    cid |= line.compare(type, 4, "CID ") == 0;
    type3 |= line.compare(type, 7, "Type 3 ") == 0;
  }
  return cid && !type3;
}

// pdftops, or pdftocairo, writes the PostScript of the PDF into the
// interpreter's document pipe.
bool Job::StartPdfConverter() {
  bool cairo = PdfWantsCairo();
  const char* program = cairo ? "pdftocairo" : "pdftops";
  pdfConverterName = program;
  std::vector<std::string> options;
  if (cairo) options = {"-ps", "-origpagesizes"};
  ChildSpec child = PdfTool(program, options, pdfOutput, errorWrite);
  // The PDF file comes before its PostScript's, which goes to the pipe.
  child.args.push_back("-");
  const char* failed;
  pid_t pid = Spawn(child, &failed);
  int err = errno;
  CloseFd(pdfOutput);
  CloseFd(pdfSource);
  errno = err;
  if (pid < 0) {
    Stop(StopReason::none);
    return Fail(SystemError(std::string("cannot run ") + program), JobResult::fatal);
  }
  pdfConverter = pid;
  return true;
}

bool Job::StartWatching() {
  CloseFd(errorWrite);
  CloseFd(nullWrite);
  watchdogStop = eventfd(0, EFD_CLOEXEC);
  std::string prefix = ProgramName() + ": " + Escape(name) + ": ";
  SignalsBlocked blocked;  // the threads keep them blocked
  bool started = watchdogStop >= 0 && relay.Start(errorRead, prefix, settings.verbose);
  errorRead = -1;
  if (!started) {
    Stop(StopReason::none);
    return Fail(SystemError("cannot watch the interpreter"), JobResult::fatal);
  }
  watchdog = std::thread(&Job::Watch, this);
  return true;
}

// Kills the job's processes; the first reason given is kept.
void Job::Stop(StopReason reason) {
  StopReason none = StopReason::none;
  stopReason.compare_exchange_strong(none, reason);
  if (interpreter > 0) kill(-interpreter, SIGKILL);
}

// Ends the job at its time limit or once its scratch space is full, and
// ends whatever the interpreter left running once it has ended itself.
void Job::Watch() {
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(settings.timeoutSeconds));
  uint64_t scratchLimit = settings.scratchMegabytes * kMegabyte;
  for (;;) {
    int wait = kWatchMs;
    if (settings.timeoutSeconds > 0) {
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return Stop(StopReason::timeLimit);
      wait = static_cast<int>(std::min<long long>(wait, left));
    }
    int woke = interpreterEnded >= 0 ? WaitReadable(interpreterEnded, watchdogStop, wait)
               : WaitReadable(watchdogStop, -1, wait) ? 2
                                                      : 0;
    if (woke == 2) return;
    if (woke == 1) {
      // Whatever it left running must not hold our pipes.
      kill(-interpreter, SIGKILL);
      WaitReadable(watchdogStop, -1, -1);
      return;
    }
    if (scratchLimit && DiskUsage(scratch) > scratchLimit) return Stop(StopReason::scratchLimit);
  }
}

void Job::ReadReport() {
  text.StartJob(
      input.IsPdf() ? 1 : settings.firstPage, input.IsPdf() ? 0 : settings.lastPage,
      [this] { Stop(text.WriteError() ? StopReason::writeError : StopReason::lastPage); });
  FilterResult result =
      Filter(reportRead, text.Stream(), ConvertOptions{settings.charset, settings.layout});
  text.EndJob();
  complete = result.end == StreamEnd::complete;
  truncated = result.end == StreamEnd::truncated;
  unreadText = result.unreadText;
  if (result.end == StreamEnd::malformed) {
    malformedMessage = result.message;
    Stop(StopReason::malformed);
  }
}

// Whether the interpreter has ended, waiting up to timeoutMs for it; it
// is left unreaped.
bool Job::Ended(int timeoutMs) {
  if (interpreterEnded >= 0) return WaitReadable(interpreterEnded, -1, timeoutMs) == 1;
  for (int waited = 0;; waited += 10) {  // no process descriptor: look now and then
    siginfo_t info = {};
    if (waitid(P_PID, interpreter, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0)
      return true;
    if (waited >= timeoutMs) return false;
    usleep(10000);
  }
}

// Every wait here is bounded: the group is killed, then reaped.
void Job::EndProcesses() {
  if (stopReason == StopReason::none && interpreter > 0 && !Ended(kEndingMs))
    kill(-interpreter, SIGKILL);
  StopThread(watchdog, watchdogStop);
  feeder.Stop();
  if (interpreter > 0) {
    kill(-interpreter, SIGKILL);  // the leader is not yet reaped: the group is still ours
    SetJobGroup(0);
    while (waitpid(interpreter, &interpreterStatus, 0) < 0 && errno == EINTR) {
    }
    interpreter = -interpreter;  // reaped: its number may be another's now
  }
  if (pdfConverter > 0)
    while (waitpid(pdfConverter, &pdfConverterStatus, 0) < 0 && errno == EINTR) {
    }
  relay.Stop();
}

void Job::CleanUp() {
  for (int* fd : {&document, &pdfSource, &pdfOutput, &reportRead, &errorWrite, &errorRead,
                  &nullRead, &nullWrite, &interpreterEnded, &watchdogStop})
    CloseFd(*fd);
  for (int& fd : preludes) CloseFd(fd);
  if (!scratch.empty()) {
    RemoveTempDir(scratch.c_str());
    SetJobScratch("");
    scratch.clear();
  }
}

JobResult Job::Judge() {
  CleanUp();
  auto fail = [this](const std::string& message) {
    Say(name, message);
    return JobResult::failed;
  };
  StopReason reason = stopReason;
  switch (reason) {
    case StopReason::writeError:
      errno = text.WriteError();
      Say(name, SystemError("cannot write standard output"));
      return JobResult::fatal;
    case StopReason::lastPage:
      return JobResult::converted;
    case StopReason::decodeError:
      return fail(feeder.Failure());
    case StopReason::timeLimit:
      return fail(TimeLimitReached());
    case StopReason::scratchLimit:
      return fail("scratch space limit of " + std::to_string(settings.scratchMegabytes) +
                  " MB reached");
    case StopReason::malformed:
      return fail(malformedMessage);  // the reader says it is the report's fault
    case StopReason::none:
      break;
  }
  int status = interpreterStatus;
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ)
    return fail("scratch space limit of " + std::to_string(settings.scratchMegabytes) +
                " MB reached");
  bool failed = !complete || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  if (settings.memoryMegabytes && failed && relay.SawMemoryError())
    return fail("memory limit of " + std::to_string(settings.memoryMegabytes) + " MB reached");
  if (pdfConverter > 0 &&
      !(WIFEXITED(pdfConverterStatus) && WEXITSTATUS(pdfConverterStatus) == 0)) {
    failed = true;
    Say(name,
        WIFSIGNALED(pdfConverterStatus)
            ? pdfConverterName + " killed by " + SignalText(WTERMSIG(pdfConverterStatus))
            : pdfConverterName + " failed with exit status " +
                  std::to_string(WEXITSTATUS(pdfConverterStatus)));
  }
  if (WIFSIGNALED(status))
    Say(name, "interpreter killed by " + SignalText(WTERMSIG(status)));
  else if (truncated)
    Say(name, "the interpreter's report ends inside a directive");
  // Text the converter could not read is not a conversion: the document
  // fails, with what was read written.
  if (unreadText) {
    Say(name, "text in a composite font was not read");
    failed = true;
  }
  return failed ? JobResult::failed : JobResult::converted;
}
