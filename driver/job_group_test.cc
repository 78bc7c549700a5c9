#include "driver/job_group.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "driver/test_support.h"

namespace {

using namespace test_support;

ChildSpec Shell(const std::string& script, int out = -1) {
  ChildSpec child;
  child.args = {"sh", "-c", script};
  if (out >= 0) child.fds = {out, out, out, out};
  return child;
}

// Every process of the job is in one group, the first one's; ending the
// group ends what they left behind too.
TEST(JobGroup, OneGroupEndedWhole) {
  Pipe pids;
  JobGroup group;
  group.Box({"PATH=/usr/bin:/bin"}, 0, 0);
  const char* failed;
  // The first leaves a child behind that holds the pipe.
  pid_t first = group.Start(Shell("echo one; sleep 60 & exec sleep 60", pids.write.Get()), &failed);
  ASSERT_GT(first, 0);
  pid_t second = group.Start(Shell("echo two; exec sleep 60", pids.write.Get()), &failed);
  ASSERT_GT(second, 0);
  EXPECT_TRUE(group.Started());
  EXPECT_EQ(first, getpgid(first));
  EXPECT_EQ(first, getpgid(second));
  ProcessEnd end(first);
  EXPECT_FALSE(end.Wait(0));
  group.End();
  pids.write.Reset();
  // Everyone that held the pipe is gone: it reads to its end.
  ReadAll(pids.read.Get());
  for (pid_t pid : {first, second}) {
    int status = group.Status(pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  }
  EXPECT_FALSE(group.Started());
}

TEST(JobGroup, ToolsAreReapedWithTheirStatus) {
  JobGroup group;
  group.Box({}, 0, 0);
  const char* failed;
  pid_t leader = group.Start(Shell("exec sleep 60"), &failed);
  pid_t tool = group.Start(Shell("exit 3"), &failed);
  ASSERT_GT(tool, 0);
  EXPECT_EQ(3, WEXITSTATUS(group.Reap(tool, false)));
  pid_t stuck = group.Start(Shell("exec sleep 60"), &failed);
  int status = group.Reap(stuck, true);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(leader, getpgid(leader)) << "the leader runs on";
  group.End();
  EXPECT_EQ(3, WEXITSTATUS(group.Status(tool))) << "a reaped tool is not reaped again";
}

TEST(JobGroup, FailuresToStartAreTold) {
  JobGroup group;
  group.Box({}, 0, 0);
  ChildSpec missing;
  missing.args = {"quillon-no-such-program"};
  const char* failed = "";
  EXPECT_EQ(-1, group.Start(missing, &failed));
  EXPECT_STREQ("exec", failed);
  EXPECT_EQ(ENOENT, errno);
  EXPECT_FALSE(group.Started());
}

// The box: the environment given and the limits, nothing of ours.
TEST(JobGroup, ChildrenAreBoxed) {
  Pipe out;
  JobGroup group;
  group.Box({"ONLY=this"}, 512u << 20, 1u << 20);
  setenv("QUILLON_TEST_LEAK", "1", 1);
  const char* failed;
  pid_t pid = group.Start(Shell("env; ulimit -v; ulimit -f", out.write.Get()), &failed);
  ASSERT_GT(pid, 0);
  out.write.Reset();
  std::string seen = ReadAll(out.read.Get());
  group.End();
  EXPECT_NE(std::string::npos, seen.find("ONLY=this\n")) << seen;
  EXPECT_EQ(std::string::npos, seen.find("QUILLON_TEST_LEAK")) << seen;
  EXPECT_NE(std::string::npos, seen.find("\n524288\n")) << seen;
  EXPECT_NE(std::string::npos, seen.find("\n2048\n")) << seen;  // 512-byte blocks
}

}  // namespace
