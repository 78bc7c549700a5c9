/*
 * Follows descriptors by raw number, kept aside so that IsOpen can ask the kernel about them even
 * after the Fd that held them has moved on or gone.
 */
#include "driver/fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

bool IsOpen(int fd) {
  return fcntl(fd, F_GETFD) >= 0;
}

TEST(Fd, ClosesOnceWhenItsLastOwnerGoes) {
  int raw;
  {
    Fd a(open("/dev/null", O_RDONLY | O_CLOEXEC));
    raw = a.Get();
    ASSERT_TRUE(IsOpen(raw));
    Fd b = std::move(a);
    EXPECT_FALSE(a.Valid());
    EXPECT_EQ(raw, b.Get());
    Fd c;
    c = std::move(b);
    Fd& same = c;
    c = std::move(same);  // moved onto itself: still held
    EXPECT_TRUE(IsOpen(raw));
  }
  EXPECT_FALSE(IsOpen(raw));
}

TEST(Fd, ResetAndRelease) {
  Fd a(open("/dev/null", O_RDONLY | O_CLOEXEC));
  int raw = a.Get();
  a.Reset(raw);  // the same one again is not closed
  EXPECT_TRUE(IsOpen(raw));
  int released = a.Release();
  EXPECT_EQ(raw, released);
  // For a moment nothing owns raw, so it stays open until the Reset below hands it back to a.
  EXPECT_FALSE(a.Valid());
  EXPECT_TRUE(IsOpen(raw));
  // Closing keeps errno for the message that follows.
  a.Reset(released);
  errno = ENOENT;
  a.Reset();
  EXPECT_EQ(ENOENT, errno);
  EXPECT_FALSE(IsOpen(raw));
}

TEST(Fd, PipesAndCopiesCloseOnExec) {
  Fd read, write;
  ASSERT_TRUE(MakePipe(&read, &write));
  Fd copy = Duplicate(write.Get());
  // F_GETFD returns the descriptor's flags, not its file's, so each of the three must carry its
  // own.
  for (const Fd* fd : {&read, &write, &copy}) EXPECT_EQ(FD_CLOEXEC, fcntl(fd->Get(), F_GETFD));
  // Written to the copy and read from the pipe: both numbers lead to the same write end.
  ASSERT_EQ(1, ::write(copy.Get(), "x", 1));
  char c;
  EXPECT_EQ(1, ::read(read.Get(), &c, 1));
}

}  // namespace
