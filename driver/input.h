#pragma once
// A job's input: opened once, recognised by its first bytes (PostScript,
// PDF, or either compressed), and read as a stream of bytes that the
// driver hands on; nothing reopens it by name.
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

enum class Compression { none, gzip, bzip2, xz, compress, zstd };

// The input's bytes from where it stands, the ones already looked at first.
class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Up to size bytes; 0 at the end, -1 on failure or when stop became
  // readable (see Failure).
  virtual ssize_t Read(char* buffer, size_t size, int stop) = 0;
  const std::string& Failure() const { return failure; }

 protected:
  std::string failure;
};

class Input {
 public:
  ~Input();
  // Opens the named file, or takes standard input given "", and looks at
  // its first bytes, for at most timeoutSeconds when it is no regular file
  // (0: no limit); false with *complaint set when it cannot, or with
  // TimedOut() when its first bytes took too long.
  bool Open(const std::string& file, std::string* complaint, double timeoutSeconds = 0);
  bool TimedOut() const { return timedOut; }

  // A regular file read as it is: the interpreter may be given it directly.
  bool Direct() const { return regular && compression == Compression::none; }
  int Descriptor() const { return fd; }
  bool IsPdf() const { return pdf; }
  // The stream of the document's bytes, decompressed; once only.
  std::unique_ptr<ByteStream> TakeStream() { return std::move(stream); }

 private:
  int fd = -1;
  bool own = false, regular = false, pdf = false, timedOut = false;
  Compression compression = Compression::none;
  std::unique_ptr<ByteStream> stream;
};

// Copies a stream into a descriptor on a thread of its own, until the
// stream ends, the reader goes away or Stop is called.
class Feeder {
 public:
  ~Feeder() { Stop(); }
  // Takes over to, which it closes when done; calls onFailure, on its own
  // thread, when the input cannot be read or decompressed.
  bool Start(std::unique_ptr<ByteStream> from, int to, std::function<void()> onFailure);
  // Ends the copy at once if it still runs; returns after the thread.
  void Stop();
  // What went wrong reading the input, or "".
  std::string Failure();

 private:
  void Copy();
  std::unique_ptr<ByteStream> source;
  std::function<void()> failed;
  int target = -1, stop = -1;
  std::thread thread;
};

// Copies the whole stream into a new memory file and returns it at its
// start; -1 with *complaint set on failure.
int CopyToMemoryFile(ByteStream& from, std::string* complaint);
