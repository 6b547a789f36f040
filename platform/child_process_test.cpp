#include "platform/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <string>

namespace nork::platform {
namespace {

TEST(ChildProcessTest, StandardErrorIsReadAndTheStatusKept) {
  std::string error;
  const auto child = StartChild("/bin/sh", {"-c", "echo out; echo err >&2; exit 3"}, error);
  ASSERT_TRUE(child) << error;
  std::string read;
  const int status = FinishChild(
      *child, -1, [&read](std::string_view text) { read += text; }, [] {});
  EXPECT_EQ(read, "err\n");
  EXPECT_EQ(ExitStatus(status), 3);
}

TEST(ChildProcessTest, AProgramThatIsNotThereIsAnError) {
  std::string error;
  EXPECT_FALSE(StartChild("/nonexistent/program", {}, error));
  EXPECT_FALSE(error.empty());
}

// A stop signal waits on the descriptor instead of ending this process; the
// child starts without it held back, so the same signal ends the child.
TEST(ChildProcessTest, StopSignalsWaitHereButReachTheChild) {
  StopSignals stop;
  ASSERT_GE(stop.Descriptor(), 0);
  ::raise(SIGTERM);
  std::string error;
  const auto child = StartChild("/bin/sh", {"-c", "kill -TERM $$; sleep 5"}, error);
  ASSERT_TRUE(child) << error;
  bool told = false;
  const int status = FinishChild(
      *child, stop.Descriptor(), [](std::string_view) {}, [&told] { told = true; });
  EXPECT_TRUE(told);
  EXPECT_EQ(ExitStatus(status), 128 + SIGTERM);
  EXPECT_EQ(stop.Take(), SIGTERM);
  EXPECT_EQ(stop.Take(), 0);
}

// The launcher ignores SIGINT while the child runs (a signal sent to it, as
// the terminal's Ctrl-C would be, leaves it running), the child takes the
// signal's default action, and the launcher's own action is back afterwards.
TEST(ChildProcessTest, AForegroundChildTakesTheKeySignalsAlone) {
  std::string error;
  EXPECT_EQ(ExitStatus(RunInForeground("/bin/sh", {"-c", "exit 4"}, error)), 4);
  const int status =
      RunInForeground("/bin/sh", {"-c", "kill -INT $PPID; kill -INT $$; sleep 5"}, error);
  EXPECT_EQ(ExitStatus(status), 128 + SIGINT) << error;
  struct sigaction now {};
  ASSERT_EQ(::sigaction(SIGINT, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_DFL);

  EXPECT_EQ(RunInForeground("/nonexistent/program", {}, error), -1);
  EXPECT_FALSE(error.empty());
}

TEST(ChildProcessTest, ReplacingTheProcessWithAMissingProgramReturnsTheError) {
  std::string error;
  ReplaceProcess("/nonexistent/program", {"x"}, error);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace nork::platform
