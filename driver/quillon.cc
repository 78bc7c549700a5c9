// The converter's command line: reads every argument first, then runs one
// job per input, in order, and ends with the number of inputs that failed.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "driver/job.h"
#include "driver/locale.h"
#include "driver/messages.h"
#include "driver/options.h"
#include "driver/signals.h"
#include "driver/text_output.h"
#include "reader/ocr_ps.h"

#ifndef QUILLON_VERSION
#define QUILLON_VERSION "unknown"
#endif

namespace {

constexpr int kMostFailures = 100;  // more are told as kMostFailures + 1

int ExitStatus(int failures) {
  return failures > kMostFailures ? kMostFailures + 1 : failures;
}

void WriteOut(int fd, const std::string& text) {
  if (write(fd, text.data(), text.size()) < 0) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  Charset localeCharset = LocaleCharset();
  SetMessageStyle(argc > 0 ? argv[0] : "quillon", localeCharset == Charset::utf8);
  // A closed standard descriptor is held by /dev/null, opened the wrong way
  // round so that using it still fails, lest one of our pipes take its place.
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) < 0) open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);

  CommandLine line = ParseCommandLine(argc, argv, localeCharset);
  switch (line.action) {
    case CommandLine::Action::help:
      WriteOut(STDOUT_FILENO, UsageText());
      return 0;
    case CommandLine::Action::version:
      WriteOut(STDOUT_FILENO, "quillon " QUILLON_VERSION "\n");
      return 0;
    case CommandLine::Action::refuse:
      SayAlone(line.complaint);
      WriteOut(STDERR_FILENO, UsageText());
      return 1;
    case CommandLine::Action::convert:
      break;
  }
  for (const std::string& warning : line.warnings) SayAlone(warning);

  InstallSignalHandlers();
  TextOutput text;
  if (!text.Open()) {
    SayAlone("cannot open standard output");
    return 1;
  }
  int failures = 0;
  for (const JobSpec& spec : line.jobs) {
    Job job(spec, text);
    JobResult result = job.Run();
    if (result != JobResult::converted) ++failures;
    if (result == JobResult::fatal) break;
  }
  return ExitStatus(failures);
}
