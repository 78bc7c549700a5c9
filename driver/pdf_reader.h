#pragma once
// A PDF's way to its report, one stage: quillon-pdf, the converter's own
// PDF reader, reads the PDF (a file it can seek in) with the PDF library's
// interpreter and writes the glyph stream, which the reader takes instead
// of the interpreter's report. It runs in the job's group, under its
// limits, as the interpreter does.
#include <string>

#include "driver/fd.h"
#include "driver/producer.h"
#include "driver/step.h"

// Where the PDF reader is: beside the converter, as in the build tree, or
// in the library directory of an installation. "" when neither has it.
std::string PdfReaderPath();

bool StartPdfReader(const ProducerContext& context, Fd pdf, Producer* producer,
                    StepFailure* failure);

// What the PDF reader's exit code says of the document.
ExitMeaning PdfReaderExit(int exitCode, const Settings& settings);
