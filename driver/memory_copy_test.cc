/*
 * Runs CopyToMemoryFile over plain, stalled and compressed streams, and checks the copy that it
 * returns or the complaint that it leaves.
 */
#include "driver/memory_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "driver/test_support.h"

namespace {

using namespace test_support;

TEST(MemoryCopy, HoldsTheWholeStreamFromItsStart) {
  std::string pdf = "%PDF-1.4\n" + std::string(200000, 'b');
  Fd file = MemoryWith(pdf.substr(9));
  // The first nine bytes are handed over apart from the file, which holds the rest, so the copy
  // must join the two in order.
  auto stream = RawStream(file.Get(), pdf.substr(0, 9));
  std::string complaint;
  Fd copy = CopyToMemoryFile(*stream, Deadline(0), 0, &complaint);
  ASSERT_TRUE(copy.Valid()) << complaint;
  struct stat st;
  ASSERT_EQ(0, fstat(copy.Get(), &st));
  EXPECT_TRUE(S_ISREG(st.st_mode)) << "a file its reader can seek in";
  // Reads from where the offset stands, so this fails too if the copy is not rewound.
  EXPECT_EQ(pdf, ReadAll(copy.Get()));
}

TEST(MemoryCopy, StalledStreamEndsAtTheDeadline) {
  Pipe stalled = PipeWith("%PDF-1.4\n", false);
  auto stream = RawStream(stalled.read.Get(), "");
  std::string complaint;
  Deadline deadline(0.05);
  EXPECT_FALSE(CopyToMemoryFile(*stream, deadline, 0, &complaint).Valid());
  EXPECT_TRUE(deadline.Passed());
}

// A small compressed PDF may hold a huge one: the copy counts as the
// document's memory.
TEST(MemoryCopy, EndsAtTheMemoryLimit) {
  // The spaces pack to far less than the limit of 2 MB, so only counting the decoded 3 MB can
  // reach it.
  std::string packed = Compressed("gzip", "%PDF-1.4\n" + std::string(3 << 20, ' '));
  Fd file = MemoryWith(packed);
  std::string complaint;
  auto decoded = DecodedStream(RawStream(file.Get(), ""), Compression::gzip, {}, &complaint);
  ASSERT_TRUE(decoded);
  EXPECT_FALSE(CopyToMemoryFile(*decoded, Deadline(0), 2, &complaint).Valid());
  EXPECT_EQ("memory limit of 2 MB reached", complaint);
}

TEST(MemoryCopy, DamageIsTold) {
  // Half of the packed bytes still make a stream that opens; the damage shows only while it is
  // being copied.
  std::string packed = Compressed("gzip", Noise(1 << 20));
  Fd file = MemoryWith(packed.substr(0, packed.size() / 2));
  std::string complaint;
  auto decoded = DecodedStream(RawStream(file.Get(), ""), Compression::gzip, {}, &complaint);
  ASSERT_TRUE(decoded);
  EXPECT_FALSE(CopyToMemoryFile(*decoded, Deadline(0), 0, &complaint).Valid());
  EXPECT_EQ(0u, complaint.rfind("cannot decompress: ", 0)) << complaint;
}

}  // namespace
