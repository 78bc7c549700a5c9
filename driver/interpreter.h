#pragma once
// The report's producer on PostScript: the interpreter, with the preludes
// in front of the document, writing the report on its descriptor 3 and
// its messages on 2.
#include <string>
#include <vector>

#include "driver/fd.h"
#include "driver/options.h"
#include "driver/producer.h"
#include "driver/step.h"

class Interpreter {
 public:
  // Holds the preludes that the orientation asks for in sealed memory
  // files, which it reads as /dev/fd/N: there is no prelude file for a job
  // to find or change.
  bool HoldPreludes(Orientation orientation, StepFailure* failure);
  // Starts it on the document, which it takes.
  bool Start(const ProducerContext& context, Fd document, Producer* producer,
             StepFailure* failure);

 private:
  std::vector<Fd> preludes;
};

// The words of the interpreter's options, one a line of the built-in file.
std::vector<std::string> InterpreterOptions();
