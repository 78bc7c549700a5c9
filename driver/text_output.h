#pragma once
// The converted text on standard output, through a stream that remembers
// the first failed write.
#include <cstdio>
#include <functional>

class TextOutput {
 public:
  bool Open();
  std::FILE* Stream() { return stream; }
  // For the next job's text: stop is called once a write failed.
  void StartJob(std::function<void()> stop);
  // Flushes the job's text.
  void EndJob();
  int WriteError() const { return writeError; }

 private:
  static ssize_t Write(void* self, const char* data, size_t size);
  void Take(const char* data, size_t size);
  std::FILE* stream = nullptr;
  int writeError = 0;  // errno of the first failed write
  std::function<void()> stopJob;
};
