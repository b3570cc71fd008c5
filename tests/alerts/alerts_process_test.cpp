// SPDX-License-Identifier: MIT
#include <cstdlib>

#include <gtest/gtest.h>

#include "process_runner.h"
#include "temporary_folder.h"

namespace halvik::testing {
namespace {

using namespace std::chrono_literals;

// Runs the alerts program as a separate process and pins what a caller sees of it: the exit status
// and silence on both output streams. Each test hands runProcess a full argument list, the
// program's path first, and checks the result. Status 64 answers a command line it refuses, 2 a
// session without a notification service.
TEST(AlertsProcess, ABadCommandLineExits64Silently) {
  TemporaryFolder keeper;
  // The rows lack a body, put an underscore in the thread, name a relative or absent keeper, or
  // end in --body with no value after it.
  const std::vector<std::vector<std::string>> table = {
      {"post"},
      {"post", "--thread", "t1", "--keeper", keeper.path()},
      {"post", "--body", "b", "--thread", "a_b", "--keeper", keeper.path()},
      {"post", "--body", "b", "--thread", "t1", "--keeper", "relative/path"},
      {"post", "--body", "b", "--thread", "t1", "--keeper", "/nonexistent-dir"},
      {"post", "--thread", "t1", "--keeper", keeper.path(), "--body"},
  };
  for (const auto& arguments : table) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    std::vector<std::string> argv{HALVIK_ALERTS_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const ProcessResult result = runProcess(argv, "");
    EXPECT_EQ(result.exitStatus, 64);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
  }
}

TEST(AlertsProcess, WithoutANotificationServiceItIsNotAllowed) {
  TemporaryFolder keeper;
  TemporaryFolder noBus;
  // The socket path lies in a fresh temporary folder where nothing listens. It is set before the
  // launch so that the child can inherit it.
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + noBus / "none").c_str(), 1);
  const ProcessResult result = runProcess(
      {HALVIK_ALERTS_PATH, "post", "--body", "b", "--thread", "t1", "--keeper", keeper.path()}, "");
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.out + result.err, "");
}

// Clicks reach the process that posted, never a launch of their own: any other launch has
// nothing to do and ends at once.
TEST(AlertsProcess, ALaunchThatIsNotPostExits64AtOnceSilently) {
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{HALVIK_ALERTS_PATH}, std::vector<std::string>{HALVIK_ALERTS_PATH, "--help"},
        std::vector<std::string>{HALVIK_ALERTS_PATH, "Post", "--body", "x"}}) {
    SCOPED_TRACE(::testing::PrintToString(argv));
    const ProcessResult result = runProcess(argv, "", false, 5s);
    EXPECT_EQ(result.exitStatus, 64);
    EXPECT_EQ(result.out + result.err, "");
  }
}

}  // namespace
}  // namespace halvik::testing
