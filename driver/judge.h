#pragma once
// How a job ended, told as its result and the messages that say why.
#include <string>
#include <utility>
#include <vector>

#include "driver/options.h"

enum class JobResult {
  converted,
  failed,  // this input failed; the others are still converted
  fatal,   // nothing more can be converted: the program stops
};

// Why a job was ended before its producer finished.
enum class StopReason { none, lastPage, writeError, decodeError, timeLimit, scratchLimit, malformed };

struct JobEnd {
  StopReason stop = StopReason::none;
  std::string stopMessage;  // for decodeError and malformed: what went wrong
  int writeError = 0;       // errno of the failed write
  std::string producerName = "interpreter";
  int producerStatus = 0;  // the report's producer's wait status
  std::string producerFailure;  // what its exit status says, if anything
  bool complete = false;     // the report ended as a whole report does
  bool truncated = false;    // it ended inside a directive
  bool unreadText = false;   // text in a composite font, which is not read
  int pages = 0;             // the pages its report ended
  bool wroteText = false;    // some word of it was written
  bool memoryError = false;  // the producer told of running out of memory
  bool loadFailure = false;  // it could not load its libraries
};

struct Verdict {
  JobResult result = JobResult::converted;
  std::vector<std::string> messages;  // each said with the document's name
};

Verdict Judge(const JobEnd& end, const Settings& settings);

std::string TimeLimitReached(double seconds);
