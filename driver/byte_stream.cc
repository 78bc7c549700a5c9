/*
 * Builds a document's input as a chain of streams, each owning the one below it: a descriptor at
 * the bottom, a decoder above it, or bytes already read put in front of another stream. Each Read
 * carries its StopWhen down to the poll that comes before the descriptor's read. A failure or a
 * stop comes back up as -1, and each layer takes over the text and the flag from the one below,
 * since a caller sees only the top. DecodedStream reads the header before it returns, so its
 * caller gets a started decoder or a complaint.
 */
#include "driver/byte_stream.h"

#include "driver/archive_library.h"

#include <lzma.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Bytes already read, given out again ahead of the rest of their stream.
struct ReadAhead {
  std::string bytes;
  size_t at = 0;

  // Copies what is left of them to buffer; 0 once they are all given out.
  size_t Take(char* buffer, size_t size) {
    // at never passes bytes.size(), so the subtraction cannot wrap; once all is given out, n is 0.
    size_t n = std::min(size, bytes.size() - at);
    std::memcpy(buffer, bytes.data() + at, n);
    at += n;
    return n;
  }
};

// Waits until fd is readable; false once either end of when is first.
bool WaitFor(int fd, StopWhen when) {
  // With neither end to watch, the read itself may block, and no poll is needed.
  if (when.stop < 0 && when.deadline < 0) return true;
  // poll skips negative descriptors and leaves their revents 0, so a missing end needs no case of
  // its own.
  pollfd fds[3] = {{fd, POLLIN, 0}, {when.stop, POLLIN, 0}, {when.deadline, POLLIN, 0}};
  for (;;) {
    // Any other failure of poll counts as readable, which leaves it to the read that follows to
    // tell the error.
    int n = poll(fds, 3, -1);
    if (n < 0 && errno == EINTR) continue;
    // Told to stop is told first, even with bytes waiting.
    return n < 0 || !(fds[1].revents || fds[2].revents);
  }
}

class Raw : public ByteStream {
 public:
  Raw(int fd, std::string head) : fd(fd), head{std::move(head)} {}
  ssize_t Read(char* buffer, size_t size, StopWhen when) override {
    // The head goes out without a look at when, and is not topped up from fd: a 150-byte head read
    // 100 at a time gives 100, then 50, then the descriptor's bytes.
    if (size_t n = head.Take(buffer, size)) return static_cast<ssize_t>(n);
    for (;;) {
      if (!WaitFor(fd, when)) {
        stopped = true;
        failure = "stopped";
        return -1;
      }
      ssize_t n = read(fd, buffer, size);
      if (n >= 0) return n;
      if (errno == EINTR || errno == EAGAIN) continue;
      failure = std::string("cannot read: ") + std::strerror(errno);
      return -1;
    }
  }

 private:
  int fd;
  ReadAhead head;
};

// One filter of libarchive's, the one the magic bytes named: no other
// format, and never an outside program.
class Decoded : public ByteStream {
 public:
  explicit Decoded(std::unique_ptr<ByteStream> raw) : raw(std::move(raw)) {}
  // The archive is freed here, while raw and buffer, which its callback uses, still exist. A set
  // archive implies a set lib.
  ~Decoded() override {
    if (archive) lib->read_free(archive);
  }
  bool Start(Compression kind, StopWhen when) {
    // Opening the archive and reading its header already call Supply, which waits with current.
    current = when;
    std::string why;
    lib = LoadArchiveLibrary(&why);
    if (!lib) {
      failure = "cannot decompress: " + why;
      return false;
    }
    archive = lib->read_new();
    if (!archive) {
      failure = "cannot decompress: out of memory";
      return false;
    }
    int (*support)(struct archive*) = kind == Compression::gzip    ? lib->support_gzip
                                      : kind == Compression::bzip2 ? lib->support_bzip2
                                      : kind == Compression::xz    ? lib->support_xz
                                      : kind == Compression::zstd  ? lib->support_zstd
                                                                   : lib->support_compress;
    // The raw format presents the decompressed bytes as one entry. A filter that libarchive could
    // run only through an outside program returns ARCHIVE_WARN, and is refused here too.
    if (support(archive) != ARCHIVE_OK || lib->support_raw(archive) != ARCHIVE_OK) {
      failure = "cannot decompress: this build has no decoder for it";
      return false;
    }
    if (lib->read_open(archive, this, nullptr, Supply, nullptr) != ARCHIVE_OK) return Fail();
    archive_entry* entry;
    // The entry's header must be read before its data. End of file here means that there is no
    // entry, and Read then gives 0 from the start.
    int r = lib->read_next_header(archive, &entry);
    if (r == ARCHIVE_EOF)
      ended = true;
    else if (r != ARCHIVE_OK)
      return Fail();
    // Magic bytes that the filter does not take are no compressed stream.
    if (lib->filter_count(archive) < 2) {
      // The count includes libarchive's bottom filter, which only passes the bytes on, so 1 means
      // that no decoder took the stream.
      failure = "cannot decompress: damaged header";
      return false;
    }
    return true;
  }
  ssize_t Read(char* buffer, size_t size, StopWhen when) override {
    if (ended) return 0;
    // libarchive calls Supply with fixed arguments, so the stop for this read has to travel
    // through the object.
    current = when;
    la_ssize_t n = lib->read_data(archive, buffer, size);
    if (n < 0) {
      Fail();
      return -1;
    }
    return n;
  }

 private:
  // The read callback for libarchive: it lends out buffer, which stays untouched until the next
  // call. 0 tells the end of the input; on -1 the raw stream's error text is stored in the
  // archive, where Fail finds it, as in "cannot decompress: cannot read: ...".
  static la_ssize_t Supply(struct archive* a, void* self, const void** data) {
    auto* s = static_cast<Decoded*>(self);
    ssize_t n = s->raw->Read(s->buffer, sizeof s->buffer, s->current);
    if (n < 0) {
      s->lib->set_error(a, EIO, "%s", s->raw->Failure().c_str());
      return -1;
    }
    *data = s->buffer;
    return n;
  }
  // Sets failure from the archive's error and returns false in each case, so that Start can return
  // it directly.
  bool Fail() {
    // A stop is no damage: it is told as the stop it is.
    if (raw->Stopped()) {
      stopped = true;
      failure = raw->Failure();
      return false;
    }
    const char* why = lib->error_string(archive);
    failure = std::string("cannot decompress: ") + (why ? why : "damaged data");
    return false;
  }

  const ArchiveLibrary* lib = nullptr;
  std::unique_ptr<ByteStream> raw;
  struct archive* archive = nullptr;
  bool ended = false;
  StopWhen current;
  char buffer[1 << 16];
};

// xz through liblzma itself, whose decoder takes a memory limit: a small
// file may declare a dictionary of gigabytes, and the decoder runs in the
// converter's own process.
class Xz : public ByteStream {
 public:
  Xz(std::unique_ptr<ByteStream> raw, uint64_t limitMegabytes)
      : raw(std::move(raw)), limitMegabytes(limitMegabytes) {}
  // lzma_end accepts a stream that is only initialised, so this holds even if Start was never
  // called or failed.
  ~Xz() override { lzma_end(&stream); }
  // Decodes the first bytes, so that a stream that is no xz is refused
  // before any byte is given out.
  bool Start(StopWhen when) {
    // Megabytes become bytes: 2 << 20 is 2097152. 0 becomes the largest value, which is no limit.
    uint64_t limit = limitMegabytes ? limitMegabytes << 20 : UINT64_MAX;
    // LZMA_CONCATENATED decodes several xz streams in one file as one text; the end is then
    // reported only once lzma_code is called with LZMA_FINISH.
    if (lzma_stream_decoder(&stream, limit, LZMA_CONCATENATED) != LZMA_OK) {
      failure = "cannot decompress: out of memory";
      return false;
    }
    // Up to 4096 decoded bytes are kept in head, and Read gives them out before it decodes more.
    ssize_t n = Decode(first, sizeof first, when);
    if (n < 0) return false;
    head.bytes.assign(first, static_cast<size_t>(n));
    return true;
  }
  ssize_t Read(char* out, size_t size, StopWhen when) override {
    if (size_t n = head.Take(out, size)) return static_cast<ssize_t>(n);
    return Decode(out, size, when);
  }

 private:
  ssize_t Decode(char* out, size_t size, StopWhen when) {
    // After its end the decoder must not be run again; each later call gives 0.
    if (ended) return 0;
    stream.next_out = reinterpret_cast<uint8_t*>(out);
    stream.avail_out = size;
    // Goes on until at least one byte is out, because the decoder may take input without giving
    // output, and a return of 0 would be read as the end.
    while (stream.avail_out == size) {
      // Refilled only when used up: input left over from the last call still lies in buffer, where
      // next_in points.
      if (stream.avail_in == 0 && !inputEnded) {
        ssize_t n = raw->Read(buffer, sizeof buffer, when);
        if (n < 0) {
          failure = raw->Failure();
          stopped = raw->Stopped();
          return -1;
        }
        inputEnded = n == 0;
        stream.next_in = reinterpret_cast<const uint8_t*>(buffer);
        stream.avail_in = static_cast<size_t>(n);
      }
      lzma_ret r = lzma_code(&stream, inputEnded ? LZMA_FINISH : LZMA_RUN);
      // The last bytes may come together with the end; they are returned below, and the next call
      // gives 0.
      if (r == LZMA_STREAM_END) {
        ended = true;
        break;
      }
      if (r != LZMA_OK) {
        // LZMA_BUF_ERROR means that no progress is possible. As input is refilled above whenever
        // it runs out, this comes only after the input's end, hence "truncated".
        failure = r == LZMA_MEMLIMIT_ERROR
                      ? "memory limit of " + std::to_string(limitMegabytes) + " MB reached"
                  : r == LZMA_MEM_ERROR ? "cannot decompress: out of memory"
                  : r == LZMA_BUF_ERROR ? "cannot decompress: truncated xz input"
                                        : "cannot decompress: damaged xz data";
        return -1;
      }
    }
    return static_cast<ssize_t>(size - stream.avail_out);
  }

  std::unique_ptr<ByteStream> raw;
  uint64_t limitMegabytes;
  lzma_stream stream = LZMA_STREAM_INIT;
  bool inputEnded = false, ended = false;
  char buffer[1 << 16];
  char first[1 << 12];
  ReadAhead head;
};

class Prefixed : public ByteStream {
 public:
  Prefixed(std::string head, std::unique_ptr<ByteStream> rest)
      : head{std::move(head)}, rest(std::move(rest)) {}
  ssize_t Read(char* buffer, size_t size, StopWhen when) override {
    if (size_t n = head.Take(buffer, size)) return static_cast<ssize_t>(n);
    ssize_t n = rest->Read(buffer, size, when);
    // Failure and Stopped are kept per object, so they are copied up from rest.
    if (n < 0) {
      failure = rest->Failure();
      stopped = rest->Stopped();
    }
    return n;
  }

 private:
  ReadAhead head;
  std::unique_ptr<ByteStream> rest;
};

}  // namespace

std::unique_ptr<ByteStream> RawStream(int fd, std::string head) {
  return std::make_unique<Raw>(fd, std::move(head));
}

std::unique_ptr<ByteStream> DecodedStream(std::unique_ptr<ByteStream> raw, Compression kind,
                                          StopWhen when, std::string* complaint,
                                          uint64_t memoryMegabytes) {
  if (kind == Compression::xz) {
    // raw moves into the decoder. When Start fails, it is destroyed with it, and only the
    // complaint is left to the caller.
    auto xz = std::make_unique<Xz>(std::move(raw), memoryMegabytes);
    if (xz->Start(when)) return xz;
    *complaint = xz->Failure();
    return nullptr;
  }
  auto decoded = std::make_unique<Decoded>(std::move(raw));
  if (decoded->Start(kind, when)) return decoded;
  *complaint = decoded->Failure();
  return nullptr;
}

std::unique_ptr<ByteStream> PrefixedStream(std::string head, std::unique_ptr<ByteStream> rest) {
  return std::make_unique<Prefixed>(std::move(head), std::move(rest));
}

// The bytes taken are gone from the stream; a caller that wants them read again puts them back
// with PrefixedStream.
bool LookAhead(ByteStream& stream, std::string* head, std::string* complaint, StopWhen when) {
  char buffer[kLookAhead];
  // One read may give less than asked, as from a pipe, so it is repeated. Bytes already in head
  // count towards the limit.
  while (head->size() < kLookAhead) {
    ssize_t n = stream.Read(buffer, kLookAhead - head->size(), when);
    if (n < 0) {
      *complaint = stream.Failure();
      return false;
    }
    // A document shorter than kLookAhead is no failure: head just stays short.
    if (n == 0) break;
    head->append(buffer, static_cast<size_t>(n));
  }
  return true;
}
