/*
 * Puts a stdio stream over standard output; the first failed write keeps its errno and stops the
 * job, and later text is dropped.
 */
#include "driver/text_output.h"

#include <unistd.h>

#include <cerrno>

#include "driver/platform.h"

bool TextOutput::Open() {
  cookie_io_functions_t io = {};
  io.write = Write;
  stream = fopencookie(this, "w", io);
  if (!stream) return false;
  setvbuf(stream, nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, 1 << 16);
  return true;
}

void TextOutput::StartJob(std::function<void()> stop) {
  stopJob = std::move(stop);
}

void TextOutput::EndJob() {
  // Flushed while stopJob is still set, since this write may fail first.
  std::fflush(stream);
  stopJob = nullptr;
}

ssize_t TextOutput::Write(void* self, const char* data, size_t size) {
  static_cast<TextOutput*>(self)->Take(data, size);
  // Claims success even after a failure; only WriteError tells of it.
  return static_cast<ssize_t>(size);
}

void TextOutput::Take(const char* data, size_t size) {
  if (!writeError && size > 0 && !WriteAll(STDOUT_FILENO, data, size)) {
    writeError = errno ? errno : EIO;
    if (stopJob) stopJob();
  }
}
