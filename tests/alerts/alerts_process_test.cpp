// SPDX-License-Identifier: MIT
#include <cstdlib>

#include <gtest/gtest.h>

#include "process_runner.h"
#include "temporary_folder.h"

namespace halvik::testing {
namespace {

using namespace std::chrono_literals;

TEST(AlertsProcess, ABadCommandLineExits64Silently) {
  TemporaryFolder keeper;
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
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + noBus / "none").c_str(), 1);
  const ProcessResult result = runProcess(
      {HALVIK_ALERTS_PATH, "post", "--body", "b", "--thread", "t1", "--keeper", keeper.path()}, "");
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.out + result.err, "");
}

// The build gives this binary a click-delivery lifetime of a fraction of a second in place
// of ten seconds; everything else is the shipped poster.
TEST(AlertsProcess, AClickDeliveryLaunchEndsByItselfSilently) {
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{HALVIK_ALERTS_QUICK_PATH},
        std::vector<std::string>{HALVIK_ALERTS_QUICK_PATH, "Post", "--body", "x"}}) {
    const auto started = std::chrono::steady_clock::now();
    const ProcessResult result = runProcess(argv, "", false, 5s);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_GE(std::chrono::steady_clock::now() - started, 200ms);
  }
}

}  // namespace
}  // namespace halvik::testing
