#pragma once
// One job: one input converted by the interpreter with the preludes in
// front of it (and, for a PDF, pdftops or pdftocairo before it), in named
// steps.
#include <sys/types.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "driver/input.h"
#include "driver/options.h"
#include "driver/platform.h"
#include "driver/relay.h"
#include "driver/text_output.h"

enum class JobResult {
  converted,
  failed,  // this input failed; the others are still converted
  fatal,   // nothing more can be converted: the program stops
};

class Job {
 public:
  Job(const JobSpec& spec, TextOutput& text) : spec(spec), settings(spec.settings), text(text) {}
  ~Job();
  JobResult Run();

 private:
  // Why the job was ended before its interpreter finished.
  enum class StopReason {
    none,
    lastPage,
    writeError,
    decodeError,
    timeLimit,
    scratchLimit,
    malformed
  };

  bool OpenInput();
  bool MakeScratch();
  bool PreparePreludes();
  bool PrepareDocument();
  bool StartPdfConverter();
  bool PdfWantsCairo();
  ChildSpec PdfTool(const char* program, std::vector<std::string> options, int out,
                    int err) const;
  bool StartInterpreter();
  bool StartWatching();
  void ReadReport();
  bool Ended(int timeoutMs);
  void EndProcesses();
  void CleanUp();
  JobResult Judge();

  void Stop(StopReason reason);
  void Watch();
  // Says what failed; false, so that a step can return it.
  bool Fail(const std::string& message, JobResult result = JobResult::failed);
  std::vector<std::string> Environment() const;
  std::string TimeLimitReached() const;

  const JobSpec& spec;
  const Settings& settings;
  TextOutput& text;
  std::string name;  // as the messages name it: the file, or "-"
  Input input;
  std::string scratch;
  std::vector<int> preludes;
  int document = -1;   // what the interpreter reads the document from
  int pdfSource = -1;  // the PDF that the converter reads
  int pdfOutput = -1;  // where it writes its PostScript
  int reportRead = -1, errorWrite = -1, errorRead = -1, nullRead = -1, nullWrite = -1;
  // The interpreter's pid, which is its group's; negated once reaped. The
  // feeder and the watchdog read it.
  std::atomic<pid_t> interpreter{0};
  pid_t pdfConverter = 0;
  std::string pdfConverterName;  // pdftops or pdftocairo, for its messages
  int interpreterEnded = -1;  // a descriptor readable once it has ended
  int interpreterStatus = 0, pdfConverterStatus = 0;
  Feeder feeder;
  ErrorRelay relay;
  std::thread watchdog;
  int watchdogStop = -1;
  std::atomic<StopReason> stopReason{StopReason::none};
  std::string malformedMessage;
  bool truncated = false, complete = false;
  bool unreadText = false;  // text painted in a composite font, which is not read
  JobResult outcome = JobResult::failed;  // of a job that could not start
};
