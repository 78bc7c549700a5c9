#pragma once
// A document held whole in memory, for a producer that must seek in it
// (a PDF) when it came as a stream.
#include <string>

#include "driver/byte_stream.h"
#include "driver/deadline.h"
#include "driver/fd.h"

// Copies the whole stream into a new memory file and returns it at its
// start; invalid with *complaint set on failure, or once the deadline has
// passed (then the deadline tells).
Fd CopyToMemoryFile(ByteStream& from, const Deadline& deadline, std::string* complaint);
