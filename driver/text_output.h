#pragma once
// The converted text on standard output, through a stream that keeps only
// the pages a job asked for and that remembers the first failed write.
#include <cstdio>
#include <functional>

class TextOutput {
 public:
  bool Open();
  std::FILE* Stream() { return stream; }
  // Pages firstPage to lastPage (0: to the end) of the next job's text;
  // stop is called once the last of them is written, or once a write failed.
  void StartJob(int firstPage, int lastPage, std::function<void()> stop);
  // Flushes the job's text.
  void EndJob();
  int WriteError() const { return writeError; }

 private:
  static ssize_t Write(void* self, const char* data, size_t size);
  void Take(const char* data, size_t size);
  std::FILE* stream = nullptr;
  int writeError = 0;  // errno of the first failed write
  int first = 1, last = 0, pagesEnded = 0;
  bool afterFormFeed = false, done = false;
  std::function<void()> stopJob;
};
