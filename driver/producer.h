#pragma once
// The report's producer, once started: the processes, in the job's group,
// that read the document and write the report stream that the reader
// reads. Today that is the interpreter with the preludes, on PostScript
// or on the PostScript that a poppler program makes of a PDF; a producer
// of another kind gives the same.
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "driver/fd.h"

struct Producer {
  Fd report;      // what the reader reads
  pid_t pid = 0;  // the process whose end is the producer's, judged by its status
  // Programs that feed it (pdftops), by name, judged by their exit status.
  std::vector<std::pair<std::string, pid_t>> helpers;
};
