#include "driver/deadline.h"

#include <gtest/gtest.h>
#include <poll.h>

namespace {

TEST(Deadline, NoLimitNeverPasses) {
  Deadline none(0);
  EXPECT_FALSE(none.Limited());
  EXPECT_FALSE(none.Passed());
  EXPECT_EQ(-1, none.Descriptor());
  EXPECT_EQ(-1, none.WaitMs());
  EXPECT_EQ(100, none.WaitMs(100));
}

TEST(Deadline, WaitsAreCutToWhatIsLeft) {
  Deadline far(60);
  EXPECT_FALSE(far.Passed());
  EXPECT_EQ(100, far.WaitMs(100));
  EXPECT_GT(far.WaitMs(), 50000);
  EXPECT_LE(far.WaitMs(), 60001);
  pollfd p = {far.Descriptor(), POLLIN, 0};
  EXPECT_EQ(0, poll(&p, 1, 0));
}

// Its descriptor and its clock agree: once the descriptor is readable
// the deadline has passed, and it stays readable for every waiter.
TEST(Deadline, DescriptorTellsThePassing) {
  Deadline soon(0.02);
  ASSERT_GE(soon.Descriptor(), 0);
  pollfd p = {soon.Descriptor(), POLLIN, 0};
  ASSERT_EQ(1, poll(&p, 1, 5000));
  EXPECT_TRUE(soon.Passed());
  EXPECT_EQ(0, soon.WaitMs());
  EXPECT_EQ(0, soon.WaitMs(100));
  EXPECT_EQ(1, poll(&p, 1, 0));
}

}  // namespace
