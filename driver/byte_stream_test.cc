/*
 * Tests the streams over memory files and pipes: the order of the bytes, the ways to end a wait,
 * the decoders, and how damage and stops are told apart. ReadStream drains a stream, and the tests
 * then look at the bytes or at Failure and Stopped. The stops are real descriptors, an eventfd and
 * a Deadline's timer, so the poll in the raw stream is exercised too.
 */
#include "driver/byte_stream.h"

#include <gtest/gtest.h>
#include <lzma.h>
#include <sys/eventfd.h>

#include "driver/deadline.h"
#include "driver/test_support.h"

namespace {

using namespace test_support;

// Ends on 0 and on -1 alike, so a test that cares which it was must ask the stream afterwards.
std::string ReadStream(ByteStream& stream, StopWhen when = {}) {
  std::string all;
  char buffer[100];  // small: reads cross the head's end
  for (ssize_t n; (n = stream.Read(buffer, sizeof buffer, when)) > 0;)
    all.append(buffer, static_cast<size_t>(n));
  return all;
}

TEST(ByteStream, RawGivesTheHeadThenTheRest) {
  // With reads of 100 bytes the head comes as 100 and 50, and the file's 250 bytes follow.
  Fd file = MemoryWith(std::string(250, 'r'));
  auto raw = RawStream(file.Get(), std::string(150, 'h'));
  EXPECT_EQ(std::string(150, 'h') + std::string(250, 'r'), ReadStream(*raw));
}

TEST(ByteStream, EitherStopEndsAWaitForBytes) {
  Pipe stalled;  // its writer never writes
  // A starting count of 1 makes it readable at once, and as nobody reads it, it stays so.
  Fd stop(eventfd(1, EFD_CLOEXEC));
  Deadline passed(0.001);
  while (!passed.Passed()) {
  }
  // Each end is tried alone, with the other one -1.
  for (StopWhen when : {StopWhen{stop.Get(), -1}, StopWhen{-1, passed.Descriptor()}}) {
    auto raw = RawStream(stalled.read.Get(), "head");
    char buffer[16];
    EXPECT_EQ(4, raw->Read(buffer, sizeof buffer, when)) << "the head is there already";
    EXPECT_EQ(-1, raw->Read(buffer, sizeof buffer, when));
    EXPECT_TRUE(raw->Stopped());
  }
  // Told to stop is told first, even with bytes waiting.
  Pipe full = PipeWith("bytes", false);
  auto raw = RawStream(full.read.Get(), "");
  char buffer[16];
  // A stop takes no bytes and does not spoil the stream: the next read, with nothing to stop it,
  // gets all 5.
  EXPECT_EQ(-1, raw->Read(buffer, sizeof buffer, {stop.Get(), -1}));
  EXPECT_EQ(5, raw->Read(buffer, sizeof buffer, {}));
}

TEST(ByteStream, DecodesEachFilter) {
  std::string text;
  // This makes 208890 bytes, far more than the 4096 that the xz stream decodes at its start, so
  // reading crosses from its kept bytes into the decoder.
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\n";
  struct Case {
    const char* filter;
    Compression kind;
  } cases[] = {{"gzip", Compression::gzip}, {"bzip2", Compression::bzip2},
               {"xz", Compression::xz}, {"zstd", Compression::zstd}};
  for (const auto& c : cases) {
    std::string packed = Compressed(c.filter, text);
    ASSERT_EQ(c.kind, CompressionOf(packed)) << c.filter;
    // The magic bytes, already looked at, come again as the head.
    Fd file = MemoryWith(packed.substr(10));
    std::string complaint;
    auto decoded =
        DecodedStream(RawStream(file.Get(), packed.substr(0, 10)), c.kind, {}, &complaint);
    ASSERT_TRUE(decoded) << c.filter << ": " << complaint;
    EXPECT_EQ(text, ReadStream(*decoded)) << c.filter;
  }
}

// xz that declares a dictionary of 16 MiB, as a small hostile file may
// declare gigabytes: its decoder is held to the memory limit.
TEST(ByteStream, XzDecoderKeepsToTheMemoryLimit) {
  lzma_options_lzma options;
  ASSERT_FALSE(lzma_lzma_preset(&options, 0));
  // Only the declared size matters here: the text is about 100 kB, yet the decoder must reckon
  // with a 16 MiB dictionary.
  options.dict_size = 16 << 20;
  lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  const std::string plain = "%!PS\n" + std::string(100000, 'x');
  std::string packed(plain.size() + 4096, '\0');
  size_t used = 0;
  ASSERT_EQ(LZMA_OK, lzma_stream_buffer_encode(
                         filters, LZMA_CHECK_CRC32, nullptr,
                         reinterpret_cast<const uint8_t*>(plain.data()), plain.size(),
                         reinterpret_cast<uint8_t*>(packed.data()), &used, packed.size()));
  packed.resize(used);
  // 2 MB lies below the dictionary's size and 64 MB well above it, so the same file is refused
  // once and decoded once.
  for (uint64_t megabytes : {2, 64}) {
    Fd file = MemoryWith(packed);
    std::string complaint;
    auto decoded = DecodedStream(RawStream(file.Get(), ""), Compression::xz, {}, &complaint,
                                 megabytes);
    if (megabytes == 2) {
      // The limit is already hit while the first bytes are decoded, so no stream is handed out.
      EXPECT_FALSE(decoded);
      EXPECT_EQ("memory limit of 2 MB reached", complaint);
    } else {
      ASSERT_TRUE(decoded) << complaint;
      EXPECT_EQ(plain, ReadStream(*decoded));
    }
  }
}

TEST(ByteStream, DamageIsToldAsSuch) {
  std::string packed = Compressed("gzip", Noise(1 << 20));
  // The xz bytes are given with their length, 10, because a zero byte stands among them. The
  // literal is split after \xfd so that the escape ends there.
  struct Case {
    const char* what;
    std::string bytes;
    Compression kind;
    bool atStart;  // refused before any byte is given out
  } cases[] = {
      {"garbage after the magic", "\x1f\x8b" + std::string(50, 'z'), Compression::gzip, true},
      {"xz magic, then junk", std::string("\xfd" "7zXZ\0junk", 10), Compression::xz, true},
      {"cut in half", packed.substr(0, packed.size() / 2), Compression::gzip, false},
  };
  for (const auto& c : cases) {
    Fd file = MemoryWith(c.bytes);
    std::string complaint;
    auto decoded = DecodedStream(RawStream(file.Get(), ""), c.kind, {}, &complaint);
    // The cut file has a whole header, so its decoder may start; the damage then shows while
    // reading, and the complaint is taken from the stream.
    if (decoded) {
      EXPECT_FALSE(c.atStart) << c.what;
      ReadStream(*decoded);
      complaint = decoded->Failure();
      EXPECT_FALSE(decoded->Stopped()) << c.what;
    }
    // rfind from position 0 gives 0 only if the text begins with the prefix.
    EXPECT_EQ(0u, complaint.rfind("cannot decompress: ", 0)) << c.what << ": " << complaint;
  }
}

// A stop while decoding is a stop, not damage: nobody is told the
// document is broken because the job ended first.
TEST(ByteStream, StopWhileDecodingIsNoDamage) {
  std::string packed = Compressed("gzip", Noise(200000));
  // The decoder gets the first 30000 bytes at most, then waits for more until the deadline ends
  // the wait.
  Pipe half = PipeWith(packed.substr(0, 30000), false);
  Deadline soon(0.05);
  StopWhen when{-1, soon.Descriptor()};
  std::string complaint;
  auto decoded = DecodedStream(RawStream(half.read.Get(), ""), Compression::gzip, when, &complaint);
  // On a slow machine the time may be up before the header is read; that must be told as a stop
  // too.
  if (!decoded) {
    EXPECT_EQ("stopped", complaint) << "stopped while reading the header";
    return;
  }
  // An empty prefix adds no bytes, but makes the stop pass through all three layers: raw, decoded,
  // prefixed.
  auto prefixed = PrefixedStream("", std::move(decoded));
  ReadStream(*prefixed, when);
  EXPECT_TRUE(prefixed->Stopped());
  EXPECT_EQ("stopped", prefixed->Failure());
}

TEST(ByteStream, LookAheadTakesAtMostItsShare) {
  Fd file = MemoryWith(std::string(5000, 'a'));
  auto raw = RawStream(file.Get(), "");
  std::string head, complaint;
  ASSERT_TRUE(LookAhead(*raw, &head, &complaint, {}));
  EXPECT_EQ(kLookAhead, head.size());
  // A stream that ends early still succeeds, with the 2 bytes it had.
  Fd small = MemoryWith("%!");
  auto shortRaw = RawStream(small.Get(), "");
  head.clear();
  ASSERT_TRUE(LookAhead(*shortRaw, &head, &complaint, {}));
  EXPECT_EQ("%!", head);
}

}  // namespace
