#include "driver/job.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "driver/document.h"
#include "driver/messages.h"
#include "driver/pdf_reader.h"
#include "driver/platform.h"
#include "driver/signals.h"
#include "reader/ocr_ps.h"

namespace {

// How long a producer that ended its report may take to end itself.
constexpr int kEndingMs = 2000;

constexpr uint64_t kMegabyte = 1 << 20;

}  // namespace

Job::~Job() {
  CleanUp();
}

JobResult Job::Run() {
  name = spec.file.empty() ? "-" : spec.file;
  bool started =
      OpenInput() && MakeScratch() && OpenChildFiles() && StartProducer() && StartWatching();
  if (!started) {
    if (group.Started()) EndProcesses();
    CleanUp();
    return outcome;
  }
  ReadReport();
  EndProcesses();
  return Judge();
}

bool Job::Fail(const StepFailure& failure) {
  Say(name, failure.message);
  outcome = failure.fatal ? JobResult::fatal : JobResult::failed;
  return false;
}

bool Job::OpenInput() {
  std::string complaint;
  if (!input.Open(spec.file, deadline, &complaint, settings.memoryMegabytes))
    return Fail({input.TimedOut() ? TimeLimitReached(settings.timeoutSeconds) : complaint});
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
  if (scratch.empty()) return Fail({SystemError("temporary directory " + root), true});
  group.Box(Environment(), settings.memoryMegabytes * kMegabyte,
            settings.scratchMegabytes * kMegabyte);
  return true;
}

bool Job::OpenChildFiles() {
  files.nullRead.Reset(open("/dev/null", O_RDONLY | O_CLOEXEC));
  files.nullWrite.Reset(open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (!files.nullRead.Valid() || !files.nullWrite.Valid())
    return Fail({SystemError("cannot open /dev/null"), true});
  if (!MakePipe(&messages, &files.messages))
    return Fail({SystemError("cannot make a pipe for messages"), true});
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

// The document's way to its report, chosen here alone: PostScript
// straight to the interpreter, a PDF by the PDF route.
bool Job::StartProducer() {
  StepFailure failure;
  if (!interpreter.HoldPreludes(settings.orientation, &failure)) return Fail(failure);
  ProducerContext context{group, files, settings, deadline};
  bool started;
  if (input.IsPdf()) {
    Fd pdf = PdfDocument(input, deadline, settings.memoryMegabytes, &failure);
    started =
        pdf.Valid() && StartPdfReader(context, std::move(pdf), &producer, &failure);
  } else {
    Fd document = PostScriptDocument(input, feeder, deadline, [this](FeedFailure why) {
      Stop(why == FeedFailure::timeUp ? StopReason::timeLimit : StopReason::decodeError);
    }, &failure);
    started = document.Valid() && interpreter.Start(context, std::move(document), &producer, &failure);
  }
  if (!started) return Fail(failure);
  producerEnd = ProcessEnd(producer.pid);
  // The feeder may have failed before there was a process to stop.
  if (stopReason != StopReason::none) group.Kill();
  return true;
}

bool Job::StartWatching() {
  // Only the children hold these now: the relay ends when they do.
  files = ChildFiles();
  std::string prefix = ProgramName() + ": " + Escape(name) + ": ";
  SignalsBlocked blocked;  // the threads keep them blocked
  bool started =
      relay.Start(std::move(messages), prefix, settings.verbose, STDERR_FILENO) &&
      watchdog.Start(
          deadline, scratch, settings.scratchMegabytes * kMegabyte, producerEnd.Descriptor(),
          [this](Watchdog::Limit limit) {
            Stop(limit == Watchdog::Limit::time ? StopReason::timeLimit : StopReason::scratchLimit);
          },
          // Whatever the producer left running must not hold our pipes.
          [this] { group.Kill(); });
  if (!started) {
    group.Kill();
    return Fail({SystemError("cannot watch the interpreter"), true});
  }
  return true;
}

// Kills the job's processes; the first reason given is kept.
void Job::Stop(StopReason reason) {
  StopReason none = StopReason::none;
  stopReason.compare_exchange_strong(none, reason);
  group.Kill();
}

void Job::ReadReport() {
  text.StartJob([this] { Stop(StopReason::writeError); });
  // The reader chooses the pages, and stops after the last.
  ConvertOptions options{.charset = settings.charset,
                         .layout = settings.layout,
                         .firstPage = settings.firstPage,
                         .lastPage = settings.lastPage,
                         .form = settings.form};
  ReportResult result = producer.stream == ReportStream::glyphs
                            ? ConvertGlyphs(producer.report.Get(), text.Stream(), options)
                            : ConvertReport(producer.report.Get(), text.Stream(), options);
  text.EndJob();
  if (result.lastPageReached) Stop(StopReason::lastPage);
  complete = result.end == StreamEnd::complete;
  truncated = result.end == StreamEnd::truncated;
  unreadText = result.unreadText;
  pages = result.pages;
  wroteText = result.wroteText;
  if (result.end == StreamEnd::malformed) {
    malformedMessage = result.message;
    Stop(StopReason::malformed);
  }
}

// Every wait here is bounded: the group is killed, then reaped.
void Job::EndProcesses() {
  if (stopReason == StopReason::none && producer.pid > 0 && !producerEnd.Wait(kEndingMs))
    group.Kill();
  watchdog.Stop();
  feeder.Stop();
  group.End();
  relay.Stop();
}

void Job::CleanUp() {
  files = ChildFiles();
  messages.Reset();
  producer.report.Reset();
  if (!scratch.empty()) {
    RemoveTempDir(scratch.c_str());
    SetJobScratch("");
    scratch.clear();
  }
}

JobResult Job::Judge() {
  CleanUp();
  JobEnd end;
  end.stop = stopReason;
  if (end.stop == StopReason::decodeError) end.stopMessage = feeder.Failure();
  if (end.stop == StopReason::malformed) end.stopMessage = malformedMessage;
  end.writeError = text.WriteError();
  end.producerName = producer.name;
  end.producerStatus = group.Status(producer.pid);
  ExitMeaning meaning;
  if (producer.exitMeaning && WIFEXITED(end.producerStatus))
    meaning = producer.exitMeaning(WEXITSTATUS(end.producerStatus), settings);
  end.producerFailure = meaning.message;
  end.complete = complete;
  end.truncated = truncated;
  end.unreadText = unreadText;
  end.pages = pages;
  end.wroteText = wroteText;
  end.loadFailure = relay.SawLoadFailure();
  end.memoryError = relay.SawMemoryError() || meaning.outOfMemory;
  Verdict verdict = ::Judge(end, settings);
  for (const auto& message : verdict.messages) Say(name, message);
  return verdict.result;
}
