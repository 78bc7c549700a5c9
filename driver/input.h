#pragma once
// A job's input: opened once, recognised by its first bytes (PostScript,
// PDF, or either compressed), and read as a stream of bytes that the
// driver hands on; nothing reopens it by name.
#include <cstdint>
#include <memory>
#include <string>

#include "driver/byte_stream.h"
#include "driver/deadline.h"
#include "driver/fd.h"
#include "driver/recognise.h"

class Input {
 public:
  // Opens the named file, or takes standard input given "", and looks at
  // its first bytes, never past the deadline; false with *complaint set
  // when it cannot, or with TimedOut() when the deadline came first.
  bool Open(const std::string& file, const Deadline& deadline, std::string* complaint,
            uint64_t memoryMegabytes = 0);
  bool TimedOut() const { return timedOut; }

  // A regular file read as it is: its producer may be given it directly.
  bool Direct() const { return regular && compression == Compression::none; }
  int Descriptor() const { return fd; }
  bool IsPdf() const { return pdf; }
  Compression Compressed() const { return compression; }
  // The stream of the document's bytes, decompressed; once only.
  std::unique_ptr<ByteStream> TakeStream() { return std::move(stream); }

 private:
  bool AwaitWriter(int fd, const Deadline& deadline, std::string* complaint);
  Fd owned;     // a named file's descriptor; standard input stays ours
  int fd = -1;  // the one read
  bool regular = false, pdf = false, timedOut = false;
  Compression compression = Compression::none;
  std::unique_ptr<ByteStream> stream;  // reads fd: declared after owned, gone before it
};
