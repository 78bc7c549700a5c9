#include "driver/input.h"

#include <archive.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "driver/platform.h"

namespace {

constexpr size_t kLookAhead = 1024;  // bytes looked at to recognise an input

Compression CompressionOf(const std::string& head) {
  auto starts = [&](const char* magic, size_t n) { return head.compare(0, n, magic, n) == 0; };
  if (starts("\x1f\x8b", 2)) return Compression::gzip;
  if (starts("\x1f\x9d", 2)) return Compression::compress;
  if (starts("\xfd"
             "7zXZ\0",
             6))
    return Compression::xz;
  if (starts("\x28\xb5\x2f\xfd", 4)) return Compression::zstd;
  if (starts("BZh", 3) && head.size() > 3 && head[3] >= '1' && head[3] <= '9')
    return Compression::bzip2;
  return Compression::none;
}

bool IsPdfHeader(const std::string& head) {
  return head.compare(0, 5, "%PDF-") == 0;
}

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

// Reads from a descriptor, the bytes already read first.
class RawStream : public ByteStream {
 public:
  RawStream(int fd, std::string head) : fd(fd), head{std::move(head)} {}
  ssize_t Read(char* buffer, size_t size, int stop) override {
    if (size_t n = head.Take(buffer, size)) return static_cast<ssize_t>(n);
    for (;;) {
      if (stop >= 0 && WaitReadable(fd, stop, -1) == 2) {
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

// Decompresses a raw stream with one filter of libarchive's, the one the
// magic bytes named: no other format, and never an outside program.
class DecodedStream : public ByteStream {
 public:
  explicit DecodedStream(std::unique_ptr<RawStream> raw) : raw(std::move(raw)) {}
  ~DecodedStream() override {
    if (archive) archive_read_free(archive);
  }
  bool Start(Compression kind, int stop) {
    currentStop = stop;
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
  ssize_t Read(char* buffer, size_t size, int stop) override {
    if (ended) return 0;
    currentStop = stop;
    la_ssize_t n = archive_read_data(archive, buffer, size);
    if (n < 0) {
      Fail();
      return -1;
    }
    return n;
  }

 private:
  static la_ssize_t Supply(struct archive* a, void* self, const void** data) {
    auto* s = static_cast<DecodedStream*>(self);
    ssize_t n = s->raw->Read(s->buffer, sizeof s->buffer, s->currentStop);
    if (n < 0) {
      archive_set_error(a, EIO, "%s", s->raw->Failure().c_str());
      return -1;
    }
    *data = s->buffer;
    return n;
  }
  bool Fail() {
    const char* why = archive_error_string(archive);
    failure = std::string("cannot decompress: ") + (why ? why : "damaged data");
    return false;
  }

  std::unique_ptr<RawStream> raw;
  struct archive* archive = nullptr;
  bool ended = false;
  int currentStop = -1;
  char buffer[1 << 16];
};

// The first bytes of a stream, put back in front of it.
class PrefixedStream : public ByteStream {
 public:
  PrefixedStream(std::string head, std::unique_ptr<ByteStream> rest)
      : head{std::move(head)}, rest(std::move(rest)) {}
  ssize_t Read(char* buffer, size_t size, int stop) override {
    if (size_t n = head.Take(buffer, size)) return static_cast<ssize_t>(n);
    ssize_t n = rest->Read(buffer, size, stop);
    if (n < 0) failure = rest->Failure();
    return n;
  }

 private:
  ReadAhead head;
  std::unique_ptr<ByteStream> rest;
};

// Up to kLookAhead bytes from the stream's start, unless stop becomes
// readable first; false on failure.
bool LookAhead(ByteStream& stream, std::string* head, std::string* complaint, int stop) {
  char buffer[kLookAhead];
  while (head->size() < kLookAhead) {
    ssize_t n = stream.Read(buffer, kLookAhead - head->size(), stop);
    if (n < 0) {
      *complaint = stream.Failure();
      return false;
    }
    if (n == 0) break;
    head->append(buffer, static_cast<size_t>(n));
  }
  return true;
}

// A descriptor that becomes readable once the seconds have passed; -1 for
// none (no limit, or no timer to be had: then the look-ahead waits).
class Deadline {
 public:
  explicit Deadline(double seconds) {
    if (seconds <= 0) return;
    fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    itimerspec when = {};
    double whole = std::floor(seconds);
    when.it_value.tv_sec = static_cast<time_t>(whole);
    when.it_value.tv_nsec = static_cast<long>((seconds - whole) * 1e9);
    if (fd >= 0 && timerfd_settime(fd, 0, &when, nullptr) != 0) {
      close(fd);
      fd = -1;
    }
  }
  ~Deadline() {
    if (fd >= 0) close(fd);
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;
  int Descriptor() const { return fd; }
  bool Passed() const {
    pollfd p = {fd, POLLIN, 0};
    return fd >= 0 && poll(&p, 1, 0) == 1;
  }

 private:
  int fd = -1;
};

}  // namespace

Input::~Input() {
  stream.reset();
  if (own && fd >= 0) close(fd);
}

bool Input::Open(const std::string& file, std::string* complaint, double timeoutSeconds) {
  if (file.empty()) {
    fd = STDIN_FILENO;
  } else {
    // A FIFO waits here for its writer, as with any reader.
    fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      *complaint = std::string("cannot open: ") + std::strerror(errno);
      return false;
    }
    own = true;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    *complaint = std::string("cannot open: ") + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    *complaint = std::string("cannot open: ") + std::strerror(EISDIR);
    return false;
  }
  // Standard input is read from where it stands, like any stream.
  regular = S_ISREG(st.st_mode) && own;
  std::string head;
  if (regular) {
    head.resize(kLookAhead);
    ssize_t n = pread(fd, head.data(), kLookAhead, 0);
    if (n < 0) {
      *complaint = std::string("cannot read: ") + std::strerror(errno);
      return false;
    }
    head.resize(static_cast<size_t>(n));
  }
  // What is no regular file may keep its first bytes back for ever.
  Deadline deadline(regular ? 0 : timeoutSeconds);
  auto stopped = [&] {
    timedOut = deadline.Passed();
    return false;
  };
  if (!regular) {
    RawStream peek(fd, "");
    if (!LookAhead(peek, &head, complaint, deadline.Descriptor())) return stopped();
  }
  compression = CompressionOf(head);
  if (compression == Compression::none) {
    pdf = IsPdfHeader(head);
    // A regular file is read from its start; the bytes looked at stay.
    stream = std::make_unique<RawStream>(fd, regular ? "" : head);
    return true;
  }
  if (regular && lseek(fd, 0, SEEK_SET) != 0) {
    *complaint = std::string("cannot read: ") + std::strerror(errno);
    return false;
  }
  auto decoded =
      std::make_unique<DecodedStream>(std::make_unique<RawStream>(fd, regular ? "" : head));
  std::string plain;
  if (!decoded->Start(compression, deadline.Descriptor()) ||
      !LookAhead(*decoded, &plain, complaint, deadline.Descriptor())) {
    if (complaint->empty()) *complaint = decoded->Failure();
    return stopped();
  }
  pdf = IsPdfHeader(plain);
  stream = std::make_unique<PrefixedStream>(plain, std::move(decoded));
  return true;
}

bool Feeder::Start(std::unique_ptr<ByteStream> from, int to, std::function<void()> onFailure) {
  source = std::move(from);
  failed = std::move(onFailure);
  target = to;
  stop = eventfd(0, EFD_CLOEXEC);
  if (stop < 0 || fcntl(target, F_SETFL, O_NONBLOCK) != 0) return false;
  thread = std::thread(&Feeder::Copy, this);
  return true;
}

void Feeder::Copy() {
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = source->Read(buffer, sizeof buffer, stop);
    if (n < 0 && source->Failure() != "stopped") failed();
    if (n <= 0) break;
    for (const char* p = buffer; n > 0;) {
      ssize_t w = write(target, p, static_cast<size_t>(n));
      if (w > 0) {
        p += w;
        n -= w;
        continue;
      }
      if (w < 0 && errno == EINTR) continue;
      // A full pipe: wait until the interpreter reads, or we are stopped.
      pollfd fds[2] = {{target, POLLOUT, 0}, {stop, POLLIN, 0}};
      if (w < 0 && errno == EAGAIN && (poll(fds, 2, -1) >= 0 || errno == EINTR) && !fds[1].revents)
        continue;
      n = -1;  // the interpreter went away, or we were stopped
      break;
    }
    if (n < 0) break;
  }
  CloseFd(target);
}

void Feeder::Stop() {
  StopThread(thread, stop);
  CloseFd(stop);
  CloseFd(target);
}

std::string Feeder::Failure() {
  if (!source || source->Failure() == "stopped") return "";
  return source->Failure();
}

int CopyToMemoryFile(ByteStream& from, std::string* complaint) {
  int fd = MemoryFile("quillon-input");
  if (fd < 0) {
    *complaint = std::string("cannot hold the input: ") + std::strerror(errno);
    return -1;
  }
  char buffer[1 << 16];
  ssize_t n;
  while ((n = from.Read(buffer, sizeof buffer, -1)) > 0) {
    if (!WriteAll(fd, buffer, static_cast<size_t>(n))) {
      *complaint = std::string("cannot hold the input: ") + std::strerror(errno);
      close(fd);
      return -1;
    }
  }
  if (n < 0) {
    *complaint = from.Failure();
    close(fd);
    return -1;
  }
  lseek(fd, 0, SEEK_SET);
  return fd;
}
