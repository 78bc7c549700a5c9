#pragma once
// A document held whole in memory, for a producer that must seek in it
// (a PDF) when it came as a stream.
#include <cstdint>
#include <string>

#include "driver/byte_stream.h"
#include "driver/deadline.h"
#include "driver/fd.h"

// Copies the whole stream into a new memory file and returns it at its
// start; invalid with *complaint set on failure, past limitMegabytes (0:
// none), which the copy counts against as the document's own memory, or
// once the deadline has passed (then the deadline tells).
Fd CopyToMemoryFile(ByteStream& from, const Deadline& deadline, uint64_t limitMegabytes,
                    std::string* complaint);
