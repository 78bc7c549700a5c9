/*
 * Puts the feeder between an input and a pipe that the test reads, and counts its callbacks in
 * Fed. The counters are atomic because the callbacks run on the feeder's thread. Each test calls
 * Stop before its last checks, so the counts and Failure() are final by then.
 */
#include "driver/feeder.h"

#include <gtest/gtest.h>

#include <atomic>

#include "driver/test_support.h"

namespace {

using namespace test_support;

struct Fed {
  Pipe out;
  std::atomic<int> unreadable{0}, timeUp{0};
  std::function<void(FeedFailure)> Count() {
    return [this](FeedFailure why) { ++(why == FeedFailure::timeUp ? timeUp : unreadable); };
  }
};

TEST(Feeder, CopiesTheWholeStreamThenCloses) {
  std::string text(300000, 'p');  // more than a pipe holds
  Fd file = MemoryWith(text);
  // Declared before feeder and so destroyed after it: the callback points into fed, and the thread
  // may call it until feeder has stopped.
  Fed fed;
  Feeder feeder;
  Deadline none(0);
  ASSERT_TRUE(feeder.Start(RawStream(file.Get(), "head:"), std::move(fed.out.write), none,
                           fed.Count()));
  EXPECT_EQ("head:" + text, ReadAll(fed.out.read.Get()));
  feeder.Stop();
  EXPECT_EQ(0, fed.unreadable + fed.timeUp);
  EXPECT_EQ("", feeder.Failure());
}

TEST(Feeder, UnreadableInputIsTold) {
  std::string packed = Compressed("gzip", Noise(1 << 20));
  // Half a gzip file starts well, so DecodedStream succeeds and the fault shows only in a later
  // Read on the feeder's thread.
  Fd file = MemoryWith(packed.substr(0, packed.size() / 2));
  std::string complaint;
  Deadline none(0);
  auto decoded = DecodedStream(RawStream(file.Get(), ""), Compression::gzip, {}, &complaint);
  ASSERT_TRUE(decoded) << complaint;
  Fed fed;
  Feeder feeder;
  ASSERT_TRUE(feeder.Start(std::move(decoded), std::move(fed.out.write), none, fed.Count()));
  // Drained only to keep the pipe from filling, which would hold the feeder before it came to the
  // cut.
  ReadAll(fed.out.read.Get());
  feeder.Stop();
  EXPECT_EQ(1, fed.unreadable);
  // rfind from position 0 can match only there, which makes this a test of the prefix.
  EXPECT_EQ(0u, feeder.Failure().rfind("cannot decompress: ", 0)) << feeder.Failure();
}

// Waiting for input or for its reader, the feeder ends at the deadline
// and tells it; stopped by the job, it tells nothing.
TEST(Feeder, DeadlineAndStop) {
  for (bool readerStalls : {false, true}) {
    Pipe stalled = PipeWith(std::string(1000, 's'), false);
    Fd plenty = MemoryWith(std::string(300000, 'p'));  // more than a pipe holds
    Fed fed;
    Feeder feeder;
    Deadline soon(0.05);
    ASSERT_TRUE(feeder.Start(RawStream(readerStalls ? plenty.Get() : stalled.read.Get(), ""),
                             std::move(fed.out.write), soon, fed.Count()));
    if (!readerStalls) {
      EXPECT_EQ(1000u, ReadAll(fed.out.read.Get()).size());  // closed at the deadline
    }
    // Up to 5000 sleeps of 1 ms, about five seconds, for a deadline of 0.05 s. Calling Stop sooner
    // could end the copy as a stop, and timeUp would stay 0.
    for (int i = 0; i < 5000 && fed.timeUp == 0; ++i) usleep(1000);
    feeder.Stop();
    EXPECT_EQ(1, fed.timeUp) << readerStalls;
    EXPECT_EQ(0, fed.unreadable);
    EXPECT_EQ("", feeder.Failure());
  }
  // No byte, no end and no deadline: only Stop can end this wait.
  Pipe stalled;
  Fed fed;
  Feeder feeder;
  Deadline none(0);
  ASSERT_TRUE(feeder.Start(RawStream(stalled.read.Get(), ""), std::move(fed.out.write), none,
                           fed.Count()));
  feeder.Stop();
  EXPECT_EQ(0, fed.unreadable + fed.timeUp);
  EXPECT_EQ("", feeder.Failure());
}

}  // namespace
