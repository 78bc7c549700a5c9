/*
 * Turns an opened input into a descriptor for its reader. Direct input is duplicated; otherwise
 * PostScript flows through a pipe while the feeder runs, and a PDF is copied whole before the
 * function returns. Failure gives an invalid Fd with *failure set, marked fatal except when the
 * copying of a PDF fails.
 */
#include "driver/document.h"

#include "driver/judge.h"
#include "driver/memory_copy.h"
#include "driver/signals.h"

Fd PostScriptDocument(Input& input, Feeder& feeder, const Deadline& deadline,
                      std::function<void(FeedFailure)> onFailure, StepFailure* failure) {
  if (input.Direct()) {
    Fd document = Duplicate(input.Descriptor());
    if (!document.Valid()) Failed(failure, SystemError("cannot hold the document"), true);
    return document;
  }
  Fd document, fill;
  if (!MakePipe(&document, &fill)) {
    Failed(failure, SystemError("cannot make a pipe for the document"), true);
    return Fd();
  }
  SignalsBlocked blocked;  // the feeder's thread keeps them blocked
  // The write end moves to the feeder: a copy kept here would keep the reader from seeing the end
  // of the document.
  if (!feeder.Start(input.TakeStream(), std::move(fill), deadline, std::move(onFailure))) {
    Failed(failure, SystemError("cannot start reading the document"), true);
    return Fd();
  }
  return document;
}

Fd PdfDocument(Input& input, const Deadline& deadline, uint64_t memoryMegabytes,
               StepFailure* failure) {
  if (input.Direct()) {
    Fd pdf = Duplicate(input.Descriptor());
    if (!pdf.Valid()) Failed(failure, SystemError("cannot hold the document"), true);
    return pdf;
  }
  std::string complaint;
  auto stream = input.TakeStream();
  Fd pdf = CopyToMemoryFile(*stream, deadline, memoryMegabytes, &complaint);
  // A copy cut off by the deadline is told as the time limit, such as "time limit of 0.1 seconds
  // reached", in place of the copy's own complaint.
  if (!pdf.Valid())
    Failed(failure, deadline.Passed() ? TimeLimitReached(deadline.Seconds()) : complaint, false);
  return pdf;
}
