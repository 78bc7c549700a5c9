/*
 * Sends a stdio stream's text to standard output, keeping only the job's page range. Flushing the
 * stream leads through Write to Take, which filters and writes. The counters belong to one job, so
 * EndJob must flush before the next StartJob resets them.
 */
#include "driver/text_output.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "driver/platform.h"

bool TextOutput::Open() {
  cookie_io_functions_t io = {};
  io.write = Write;
  stream = fopencookie(this, "w", io);
  if (!stream) return false;
  setvbuf(stream, nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, 1 << 16);
  return true;
}

void TextOutput::StartJob(int firstPage, int lastPage, std::function<void()> stop) {
  first = firstPage;
  last = lastPage;
  pagesEnded = 0;
  afterFormFeed = done = false;
  stopJob = std::move(stop);
}

void TextOutput::EndJob() {
  // Flushed while stopJob is still set, since this may write the last page or fail.
  std::fflush(stream);
  stopJob = nullptr;
}

ssize_t TextOutput::Write(void* self, const char* data, size_t size) {
  static_cast<TextOutput*>(self)->Take(data, size);
  // Claims all bytes even when some were dropped or failed; writeError holds the failure.
  return static_cast<ssize_t>(size);
}

// Every page ends with a form feed and a newline, and the text holds no
// other form feed: the page of each byte is known by counting them.
void TextOutput::Take(const char* data, size_t size) {
  std::string kept;
  if (first > 1 || last != 0) {
    for (size_t i = 0; i < size && !done; ++i) {
      char c = data[i];
      bool closing = c == '\n' && afterFormFeed;
      // The newline after a form feed belongs to the page just counted: with last = 2, the second
      // page's newline still gets page 2, then sets done.
      int page = closing ? pagesEnded : pagesEnded + 1;
      if (page >= first && (last == 0 || page <= last)) kept += c;
      afterFormFeed = c == '\f';
      if (afterFormFeed) ++pagesEnded;
      if (closing && last != 0 && pagesEnded >= last) done = true;
    }
    data = kept.data();
    size = kept.size();
  }
  if (!writeError && size > 0 && !WriteAll(STDOUT_FILENO, data, size)) {
    writeError = errno ? errno : EIO;
    if (stopJob) stopJob();
  }
  if (done && stopJob) {
    auto stop = std::move(stopJob);
    stopJob = nullptr;
    stop();
  }
}
