// SPDX-License-Identifier: MIT
// The poster as a freedesktop desktop wires it (desktopPoster in fake_platform.h).
#include <gtest/gtest.h>

#include "fake_platform.h"
#include "temporary_folder.h"

namespace halvik::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string aroundThePoster = "/Applications/Halvik.app";

// On a freedesktop desktop another process keeps the notification and takes its clicks, so
// the launch has nothing to wait for.
TEST(DesktopPoster, ExitsAsSoonAsTheServiceAnswered) {
  TemporaryFolder keeper;
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "posted");
    const auto poster = desktopPoster();
    poster->platform.addFails = refused;
    poster->launch({"halvik-alerts", "post", "--body", "b", "--thread", "t", "--keeper", keeper.path()});
    poster->platform.advance(0ms);
    EXPECT_EQ(poster->platform.exitStatus, refused ? 3 : 0);
  }
}

TEST(DesktopPoster, ALaunchThatIsNotPostIsABadCommandLineAtOnce) {
  for (const Arguments& arguments : {Arguments{"halvik-alerts"}, Arguments{"halvik-alerts", "--help"},
                                     Arguments{"halvik-alerts", "Post", "--body", "x"}}) {
    SCOPED_TRACE(arguments.size() > 1 ? arguments[1] : "no arguments");
    const auto poster = desktopPoster();
    poster->launch(arguments);
    EXPECT_EQ(poster->platform.exitStatus, 64);
    EXPECT_TRUE(poster->platform.authorizationRequests.empty());
  }
}

// A main application installed where the desktop finds it by its identifier, rather than
// around the poster's bundle.
TEST(DesktopClick, OpensTheApplicationTheDesktopKnowsWhenNoBundleHoldsThePoster) {
  const std::vector<std::string> byIdentifier{"open app.test.Halvik", "completion", "terminate"};
  struct Case {
    const char* name;
    std::map<std::string, std::string> bundles;
    std::map<std::string, bool> installed;
    std::vector<std::string> events;
  } cases[] = {
      {"a bundle around the poster comes first", {{aroundThePoster, "app.test.Halvik"}}, {{"app.test.Halvik", true}},
       {"open " + aroundThePoster, "completion", "terminate"}},
      {"installed only", {}, {{"app.test.Halvik", true}}, byIdentifier},
      {"installed but it does not start", {}, {{"app.test.Halvik", false}}, byIdentifier},
      {"a bundle of another identifier", {{aroundThePoster, "app.test.Other"}}, {{"app.test.Halvik", true}}, byIdentifier},
      {"installed nowhere", {}, {}, byIdentifier},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFolder keeper;
    const auto poster = desktopPoster();
    poster->platform.identifiers = c.bundles;
    poster->platform.installed = c.installed;
    poster->click({{"thread", "kitchen-1"}, {"keeper", keeper.path()}});
    EXPECT_TRUE(fs::exists(keeper / "open.json"));
    EXPECT_FALSE(poster->platform.ended());  // the report may come on any thread
    poster->platform.advance(0ms);
    EXPECT_EQ(poster->platform.events, c.events);
  }
}

}  // namespace
}  // namespace halvik::testing
