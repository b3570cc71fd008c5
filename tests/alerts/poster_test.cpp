// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "shared/random_uuid.h"
#include "fake_platform.h"
#include "temporary_folder.h"

namespace halvik::testing {
namespace {

using namespace std::chrono_literals;

// Takes posters from launch to exit on a fake platform whose time the tests move with advance(),
// so the edges of a wait can be checked to the millisecond. The fixture holds one poster and a
// keeper folder; tests that need several launches make further posters, because exit state and
// recorded requests stay with each poster's platform. The TEST_P bodies run once per wiring, while
// the RandomUuid test needs neither fixture nor platform.
class PosterTest : public ::testing::TestWithParam<PosterWiring> {
 protected:
  Arguments post(std::vector<std::string> extra = {}) {
    Arguments arguments{"halvik-alerts", "post", "--body", "Dinner is ready", "--thread",
                        "kitchen-1", "--keeper", keeper.path()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
  }
  std::unique_ptr<FakePoster> freshPoster() { return GetParam().make(); }
  TemporaryFolder keeper;
  std::unique_ptr<FakePoster> poster = freshPoster();
  // Members are initialised in declaration order, so poster must stay above this reference, and a
  // test that replaced poster would leave it bound to the old platform.
  FakePlatform& platform = poster->platform;
};

INSTANTIATE_TEST_SUITE_P(Wirings, PosterTest, ::testing::ValuesIn(posterWirings()),
                         [](const auto& info) { return info.param.name; });

TEST_P(PosterTest, PostsAndExitsZeroOneSecondAfterTheServiceAnswered) {
  poster->launch(post({"--subtitle", "Kitchen"}));
  ASSERT_NE(platform.delegate, nullptr);
  // The braces make a list holding the single value 6, so a second authorization request would
  // fail here too.
  EXPECT_EQ(platform.authorizationRequests, std::vector<unsigned>{6});
  ASSERT_EQ(platform.added.size(), 1U);
  const NotificationRequest& request = platform.added[0];
  EXPECT_EQ(request.identifier, "UUID-1");
  EXPECT_EQ(request.content.title, "Halvik");
  EXPECT_EQ(request.content.subtitle, "Kitchen");
  EXPECT_EQ(request.content.body, "Dinner is ready");
  EXPECT_TRUE(request.content.defaultSound);
  EXPECT_EQ(request.content.userInfo,
            (std::map<std::string, std::string>{{"thread", "kitchen-1"}, {"keeper", keeper.path()}}));
  // 999 ms and then 1 ms pin the exit to 1000 ms: one that comes earlier or later fails.
  platform.advance(999ms);
  EXPECT_FALSE(platform.ended());
  // Meanwhile as a banner with sound, and kept in Notification Center to click later.
  EXPECT_EQ(platform.delegate->willPresentNotification(), 26U);
  platform.advance(1ms);
  EXPECT_EQ(platform.exitStatus, 0);
}

// A keeper below a folder that is a link (as /var is on macOS) is carried as its real path,
// which a click can then open without following any link.
TEST_P(PosterTest, CarriesTheKeepersRealPath) {
  std::filesystem::create_directories(keeper / "real/keeper");
  std::filesystem::create_directory_symlink(keeper / "real", keeper / "link");
  poster->launch({"halvik-alerts", "post", "--body", "b", "--thread", "t", "--keeper", keeper / "link/keeper"});
  ASSERT_EQ(platform.added.size(), 1U);
  const std::string carried = platform.added[0].content.userInfo.at("keeper");
  EXPECT_EQ(carried, keeper / "real/keeper");
  // A second poster, launched without post, plays the process that a click starts; it knows only
  // what the notification carried.
  const auto clicked = freshPoster();
  clicked->launch({"halvik-alerts"});
  clicked->click({{"thread", "t"}, {"keeper", carried}});
  // readFile gives an empty string for a missing file, so this also fails when the click wrote
  // nothing.
  EXPECT_NE(readFile(keeper / "real/keeper/open.json").find("\"thread\":\"t\""), std::string::npos);
}

TEST_P(PosterTest, ExitStatusesForRefusals) {
  struct Case {
    const char* name;
    Arguments arguments;
    // Empty means no answer from the user yet, which is not the same as false, a refusal.
    std::optional<bool> granted;
    bool addFails;
    // Expected exit status after 0 ms and after one second; empty means still running. A refusal
    // by the service is empty at first, then 3.
    std::optional<int> atOnce, afterOneSecond;
  } cases[] = {
      {"bad command line", {"halvik-alerts", "post", "--body", "x"}, true, false, 64, 64},
      {"not allowed", post(), false, false, 2, 2},
      {"refused by the service", post(), true, true, std::nullopt, 3},
      {"the user has not answered yet", post(), std::nullopt, false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto fresh = freshPoster();
    fresh->platform.grantAuthorization = c.granted;
    fresh->platform.addFails = c.addFails;
    fresh->launch(c.arguments);
    fresh->platform.advance(0ms);  // the process ends on the main queue
    EXPECT_EQ(fresh->platform.exitStatus, c.atOnce);
    fresh->platform.advance(1s);
    EXPECT_EQ(fresh->platform.exitStatus, c.afterOneSecond);
  }
  const auto bad = freshPoster();
  bad->launch({"halvik-alerts", "post"});
  EXPECT_TRUE(bad->platform.authorizationRequests.empty());
}

TEST(RandomUuid, IsFreshVersion4TextEachTime) {
  const std::string first = halvik::randomUuid(), second = halvik::randomUuid();
  EXPECT_NE(first, second);
  // The size must hold before the indexing below. Groups of 8 and 4 digits with their hyphens put
  // the version digit at 8+1+4+1 = 14 and the variant digit at 14+4+1 = 19.
  ASSERT_EQ(first.size(), 36U);
  EXPECT_EQ(first[8], '-');
  EXPECT_EQ(first[14], '4');
  EXPECT_TRUE(std::string("89AB").find(first[19]) != std::string::npos);
}

TEST_P(PosterTest, AClickDeliveryLaunchEndsAfterTenSecondsWithoutPosting) {
  // The command word must match exactly: POST and Post count as click launches, even with a body.
  for (const Arguments& arguments :
       {Arguments{"halvik-alerts"}, Arguments{"halvik-alerts", "POST"}, Arguments{"p", "Post", "--body", "x"}}) {
    const auto fresh = freshPoster();
    fresh->launch(arguments);
    EXPECT_NE(fresh->platform.delegate, nullptr);
    fresh->platform.advance(9999ms);
    EXPECT_FALSE(fresh->platform.ended());
    fresh->platform.advance(1ms);
    EXPECT_TRUE(fresh->platform.terminated);
    EXPECT_TRUE(fresh->platform.authorizationRequests.empty());
    EXPECT_FALSE(fresh->platform.exitStatus);
  }
}

}  // namespace
}  // namespace halvik::testing
