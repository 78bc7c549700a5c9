#pragma once
// A PDF's way to its report, one stage: pdftops or pdftocairo (as
// ChoosePdfTool says) turns the PDF into PostScript, which the
// interpreter reads from a pipe and reports on. It takes the PDF as a
// file it can seek in and gives what any producer gives; a producer that
// reads the PDF itself takes its place.
#include <string>

#include "driver/fd.h"
#include "driver/interpreter.h"
#include "driver/producer.h"
#include "driver/step.h"

// "" when the route can be taken, else what it lacks.
std::string PdfRouteMissing();

bool StartPdfRoute(const ProducerContext& context, Fd pdf, Interpreter& interpreter,
                   Producer* producer, StepFailure* failure);
