/*
 * Runs a real Watchdog against a deadline, a filled directory and an eventfd, counting its
 * callbacks in a Seen. Counts are checked after Stop, when the thread has ended and can add no
 * more.
 */
#include "driver/watchdog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/eventfd.h>

#include <atomic>
#include <cstdlib>

#include "driver/test_support.h"

namespace {

using namespace test_support;

struct Seen {
  std::atomic<int> time{0}, scratch{0}, ended{0};
  std::function<void(Watchdog::Limit)> Limit() {
    return [this](Watchdog::Limit l) { ++(l == Watchdog::Limit::time ? time : scratch); };
  }
  std::function<void()> Ended() {
    return [this] { ++ended; };
  }
  // Waits a while for something to be seen.
  void Await() {
    // Gives up after 5000 sleeps of 1 ms, at least five seconds, so a missing call fails the test
    // and does not hang it.
    for (int i = 0; i < 5000 && time + scratch + ended == 0; ++i) usleep(1000);
  }
};

TEST(Watchdog, DeadlineStopsTheJob) {
  Deadline soon(0.05);
  Seen seen;
  // Declared last, so destroyed first: its thread ends while the deadline and counters it uses
  // still exist.
  Watchdog dog;
  ASSERT_TRUE(dog.Start(soon, "/nonexistent", 0, -1, seen.Limit(), seen.Ended()));
  seen.Await();
  dog.Stop();
  EXPECT_EQ(1, seen.time);
  EXPECT_TRUE(soon.Passed());
  EXPECT_EQ(0, seen.scratch + seen.ended);
}

TEST(Watchdog, FullScratchStopsTheJob) {
  char dir[] = "/tmp/watchdogXXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  std::string file = std::string(dir) + "/fill";
  Fd f(open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  std::string block(1 << 20, 'x');
  for (int i = 0; i < 3; ++i) WriteAll(f.Get(), block.data(), block.size());
  f.Reset();
  // The file holds 3 MiB, so a limit of 4 MiB must stay silent and one of 2 MiB fire once.
  for (uint64_t limit : {uint64_t{4} << 20, uint64_t{2} << 20}) {
    Deadline none(0);
    Seen seen;
    Watchdog dog;
    ASSERT_TRUE(dog.Start(none, dir, limit, -1, seen.Limit(), seen.Ended()));
    if (limit < (3u << 20))
      seen.Await();
    else
      usleep(300000);  // a few looks
    dog.Stop();
    EXPECT_EQ(limit < (3u << 20) ? 1 : 0, seen.scratch) << limit;
  }
  unlink(file.c_str());
  rmdir(dir);
}

TEST(Watchdog, ProducerEndIsPassedOn) {
  Deadline none(0);
  Fd ended(eventfd(0, EFD_CLOEXEC));
  Seen seen;
  Watchdog dog;
  ASSERT_TRUE(dog.Start(none, "/nonexistent", 0, ended.Get(), seen.Limit(), seen.Ended()));
  uint64_t one = 1;
  // Raises the eventfd's counter above 0, which makes it readable.
  ASSERT_EQ(8, write(ended.Get(), &one, sizeof one));
  seen.Await();
  dog.Stop();  // returns although the watchdog has nothing more to do
  EXPECT_EQ(1, seen.ended);
  EXPECT_EQ(0, seen.time + seen.scratch);
}

}  // namespace
