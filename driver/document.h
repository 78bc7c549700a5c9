#pragma once
// The document as its producer reads it.
#include <functional>

#include "driver/deadline.h"
#include "driver/fd.h"
#include "driver/feeder.h"
#include "driver/input.h"
#include "driver/step.h"

// PostScript, read in order: a regular file as it is, anything else
// through a pipe that the feeder fills (onFailure as Feeder::Start's).
Fd PostScriptDocument(Input& input, Feeder& feeder, const Deadline& deadline,
                      std::function<void(FeedFailure)> onFailure, StepFailure* failure);

// A PDF, which its reader seeks in: a regular file as it is, anything
// else copied into memory first, within the deadline.
Fd PdfDocument(Input& input, const Deadline& deadline, uint64_t memoryMegabytes,
               StepFailure* failure);
