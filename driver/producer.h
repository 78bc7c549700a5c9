#pragma once
// The report's producer: the processes, in the job's group, that read the
// document and write the report stream that the reader reads. Today that
// is the interpreter with the preludes (interpreter.h) on PostScript, or
// the converter's own PDF reader on a PDF (pdf_reader.h).
//
// A producer of another kind is a function like those: it takes the
// ProducerContext and the document (a PDF as a descriptor it can seek in:
// the regular file itself or a copy in memory), starts its processes with
// context.group.Start (the job's process group, limits and environment;
// the watchdog ends them at the deadline) and fills a Producer.
#include <sys/types.h>

#include <string>

#include "driver/deadline.h"
#include "driver/fd.h"
#include "driver/job_group.h"
#include "driver/options.h"

// What every producer of a job is given.
struct ProducerContext {
  JobGroup& group;
  const ChildFiles& files;  // descriptors 0 and 1 as /dev/null, 2 for messages
  const Settings& settings;
  const Deadline& deadline;  // for any wait of its own
};

// What the producer writes: the prelude's report stream, or the glyph
// stream of the PDF reader.
enum class ReportStream { postScript, glyphs };

// What a producer's exit code says of the document: a message, "" when its
// own messages said it, and whether memory ran out.
struct ExitMeaning {
  std::string message;
  bool outOfMemory = false;
};

// A producer once started.
struct Producer {
  Fd report;      // what the reader reads
  pid_t pid = 0;  // the process whose end is the producer's, judged by its status
  std::string name = "interpreter";  // in messages: "interpreter killed by ..."
  ReportStream stream = ReportStream::postScript;
  // For a producer whose exit codes say something (the PDF reader's).
  ExitMeaning (*exitMeaning)(int code, const Settings& settings) = nullptr;
};
