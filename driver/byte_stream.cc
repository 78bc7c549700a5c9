#include "driver/byte_stream.h"

#include <archive.h>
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
    size_t n = std::min(size, bytes.size() - at);
    std::memcpy(buffer, bytes.data() + at, n);
    at += n;
    return n;
  }
};

// Waits until fd is readable; false once either end of when is first.
bool WaitFor(int fd, StopWhen when) {
  if (when.stop < 0 && when.deadline < 0) return true;
  pollfd fds[3] = {{fd, POLLIN, 0}, {when.stop, POLLIN, 0}, {when.deadline, POLLIN, 0}};
  for (;;) {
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
  ~Decoded() override {
    if (archive) archive_read_free(archive);
  }
  bool Start(Compression kind, StopWhen when) {
    current = when;
    archive = archive_read_new();
    if (!archive) {
      failure = "cannot decompress: out of memory";
      return false;
    }
    int (*support)(struct archive*) =
        kind == Compression::gzip    ? archive_read_support_filter_gzip
        : kind == Compression::bzip2 ? archive_read_support_filter_bzip2
        : kind == Compression::xz    ? archive_read_support_filter_xz
        : kind == Compression::zstd  ? archive_read_support_filter_zstd
                                     : archive_read_support_filter_compress;
    if (support(archive) != ARCHIVE_OK || archive_read_support_format_raw(archive) != ARCHIVE_OK) {
      failure = "cannot decompress: this build has no decoder for it";
      return false;
    }
    if (archive_read_open(archive, this, nullptr, Supply, nullptr) != ARCHIVE_OK) return Fail();
    archive_entry* entry;
    int r = archive_read_next_header(archive, &entry);
    if (r == ARCHIVE_EOF)
      ended = true;
    else if (r != ARCHIVE_OK)
      return Fail();
    // Magic bytes that the filter does not take are no compressed stream.
    if (archive_filter_count(archive) < 2) {
      failure = "cannot decompress: damaged header";
      return false;
    }
    return true;
  }
  ssize_t Read(char* buffer, size_t size, StopWhen when) override {
    if (ended) return 0;
    current = when;
    la_ssize_t n = archive_read_data(archive, buffer, size);
    if (n < 0) {
      Fail();
      return -1;
    }
    return n;
  }

 private:
  static la_ssize_t Supply(struct archive* a, void* self, const void** data) {
    auto* s = static_cast<Decoded*>(self);
    ssize_t n = s->raw->Read(s->buffer, sizeof s->buffer, s->current);
    if (n < 0) {
      archive_set_error(a, EIO, "%s", s->raw->Failure().c_str());
      return -1;
    }
    *data = s->buffer;
    return n;
  }
  bool Fail() {
    // A stop is no damage: it is told as the stop it is.
    if (raw->Stopped()) {
      stopped = true;
      failure = raw->Failure();
      return false;
    }
    const char* why = archive_error_string(archive);
    failure = std::string("cannot decompress: ") + (why ? why : "damaged data");
    return false;
  }

  std::unique_ptr<ByteStream> raw;
  struct archive* archive = nullptr;
  bool ended = false;
  StopWhen current;
  char buffer[1 << 16];
};

class Prefixed : public ByteStream {
 public:
  Prefixed(std::string head, std::unique_ptr<ByteStream> rest)
      : head{std::move(head)}, rest(std::move(rest)) {}
  ssize_t Read(char* buffer, size_t size, StopWhen when) override {
    if (size_t n = head.Take(buffer, size)) return static_cast<ssize_t>(n);
    ssize_t n = rest->Read(buffer, size, when);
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
                                          StopWhen when, std::string* complaint) {
  auto decoded = std::make_unique<Decoded>(std::move(raw));
  if (decoded->Start(kind, when)) return decoded;
  *complaint = decoded->Failure();
  return nullptr;
}

std::unique_ptr<ByteStream> PrefixedStream(std::string head, std::unique_ptr<ByteStream> rest) {
  return std::make_unique<Prefixed>(std::move(head), std::move(rest));
}

bool LookAhead(ByteStream& stream, std::string* head, std::string* complaint, StopWhen when) {
  char buffer[kLookAhead];
  while (head->size() < kLookAhead) {
    ssize_t n = stream.Read(buffer, kLookAhead - head->size(), when);
    if (n < 0) {
      *complaint = stream.Failure();
      return false;
    }
    if (n == 0) break;
    head->append(buffer, static_cast<size_t>(n));
  }
  return true;
}
