#pragma once
// A document's bytes as the driver reads them: from a descriptor, the
// bytes already looked at given out again first, and decompressed by one
// of libarchive's filters.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include "driver/recognise.h"

// What ends a wait for bytes: either descriptor becoming readable (-1:
// none).
struct StopWhen {
  int stop = -1;      // whoever reads is told to stop
  int deadline = -1;  // the document's time is up
};

// The input's bytes from where it stands, the ones already looked at first.
class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Up to size bytes; 0 at the end, -1 on failure (see Failure) or when
  // told to stop (see Stopped).
  virtual ssize_t Read(char* buffer, size_t size, StopWhen when) = 0;
  const std::string& Failure() const { return failure; }
  bool Stopped() const { return stopped; }

 protected:
  std::string failure;
  bool stopped = false;
};

// Reads from a descriptor that it does not own, head's bytes first.
std::unique_ptr<ByteStream> RawStream(int fd, std::string head);
// Decompresses raw with the filter that kind names, once it has read the
// stream's header; nullptr with *complaint set when it cannot. The xz
// decoder takes at most memoryMegabytes (0: no limit).
std::unique_ptr<ByteStream> DecodedStream(std::unique_ptr<ByteStream> raw, Compression kind,
                                          StopWhen when, std::string* complaint,
                                          uint64_t memoryMegabytes = 0);
// The bytes of head, then the rest.
std::unique_ptr<ByteStream> PrefixedStream(std::string head, std::unique_ptr<ByteStream> rest);

// Up to kLookAhead bytes from the stream's start, appended to head; false
// on failure, with *complaint set (and the stream's Stopped()).
bool LookAhead(ByteStream& stream, std::string* head, std::string* complaint, StopWhen when);
