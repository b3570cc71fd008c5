// SPDX-License-Identifier: MIT
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "alerts/click_file.h"
#include "alerts/keeper_folder.h"
#include "fake_platform.h"
#include "temporary_folder.h"

namespace halvik::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Follows a click on a notification until open.json lies in the keeper folder and the main
// application has been opened. The ClickTest cases run once for each wiring of the poster, on a
// fake platform with virtual time but with real folders on disk. A click goes to the delegate, the
// platform records what the poster does in order, and queued blocks such as the one that
// terminates run only when a test advances the clock. The last two tests call the file and folder
// functions directly, without a poster.
const std::string halvikApp = "/Applications/Halvik.app";

class ClickTest : public ::testing::TestWithParam<PosterWiring> {
 protected:
  void SetUp() override {
    // The keeper is a subfolder, so a test can remove it, rename it or put a link in its place
    // while the temporary folder around it stays.
    keeperPath = keeper / "keeper";
    fs::create_directory(keeperPath);
    poster->launch({"halvik-alerts"});  // as the service starts the poster for a click
  }
  // Another poster, launched as for a click.
  std::unique_ptr<FakePoster> clickLaunch() {
    // A new poster brings its own platform with empty records. That matters because a platform
    // that has ended ignores further blocks and exits.
    auto fresh = GetParam().make();
    fresh->launch({"halvik-alerts"});
    return fresh;
  }
  nlohmann::json userInfo(const std::string& thread = "kitchen-1") {
    return {{"thread", thread}, {"keeper", keeperPath}};
  }
  std::string clickFile() { return readFile(keeperPath + "/open.json"); }
  std::vector<std::string> filesInKeeper() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(keeperPath)) {
      names.push_back(entry.path().filename());
    }
    // The directory iterator gives names in no fixed order, so they are sorted before a
    // comparison.
    std::sort(names.begin(), names.end());
    return names;
  }

  TemporaryFolder keeper;
  std::string keeperPath;
  std::unique_ptr<FakePoster> poster = GetParam().make();
  // Refers into the object that poster owns, so poster must be declared first and must not be
  // replaced during a test.
  FakePlatform& platform = poster->platform;
};

INSTANTIATE_TEST_SUITE_P(Wirings, ClickTest, ::testing::ValuesIn(posterWirings()),
                         [](const auto& info) { return info.param.name; });

TEST_P(ClickTest, WritesTheClickFileThenOpensTheMainApplication) {
  // With an empty mask nothing is taken away from the mode the poster asks for, so the 0600 below
  // must come from the poster itself. The mask belongs to the whole process and is put back right
  // after the click.
  const mode_t oldMask = umask(0);
  platform.wallClock = 1'800'000'000.0004;  // 0.4 ms past a whole millisecond
  poster->click(userInfo());
  umask(oldMask);
  EXPECT_EQ(clickFile(), R"({"at":1800000000000,"thread":"kitchen-1"})");
  EXPECT_EQ(permissionsOf(keeperPath + "/open.json"), 0600U);
  // The file is first written under a temporary name; no such leftover may remain beside it.
  EXPECT_EQ(filesInKeeper(), std::vector<std::string>{"open.json"});
  EXPECT_EQ(platform.opened, std::vector<std::string>{halvikApp});
  // Advancing by zero runs the blocks that are already due, which is what lets the termination
  // happen.
  platform.advance(0ms);
  EXPECT_EQ(platform.events,
            (std::vector<std::string>{"open " + halvikApp, "completion", "terminate"}));
}

TEST_P(ClickTest, AClickThatStartsThePosterIsHandedOverWhileItLaunches) {
  const auto started = GetParam().make();
  // Must be set before launch, which delivers it between "will finish" and "did finish" launching.
  // A delegate registered any later would miss it.
  started->platform.launchingClick = userInfo();
  started->launch({"halvik-alerts"});
  started->platform.advance(0ms);
  EXPECT_NE(clickFile().find("kitchen-1"), std::string::npos);
  EXPECT_EQ(started->platform.events,
            (std::vector<std::string>{"open " + halvikApp, "completion", "terminate"}));
}

TEST_P(ClickTest, ReplacesAnUnreadClickFile) {
  // The unnamed stream closes at the end of this statement, so the old content is on disk before
  // the click.
  std::ofstream(keeperPath + "/open.json") << R"({"thread":"old","at":1})";
  poster->click(userInfo("new-thread"));
  EXPECT_NE(clickFile().find("new-thread"), std::string::npos);
}

TEST_P(ClickTest, OpensTheMainApplicationEvenWithoutAFile) {
  struct Case {
    const char* name;
    nlohmann::json userInfo;
  } cases[] = {
      {"no thread", {{"keeper", keeperPath}}},
      {"thread is a number", {{"thread", 7}, {"keeper", keeperPath}}},
      {"bad thread", {{"thread", "a b"}, {"keeper", keeperPath}}},
      {"no keeper", {{"thread", "t"}}},
      {"keeper is not text", {{"thread", "t"}, {"keeper", true}}},
      {"keeper gone", {{"thread", "t"}, {"keeper", keeperPath + "/gone"}}},
      {"no user information", nlohmann::json::array()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case ends its poster, so the next needs a new one. The keeper folder is shared, and a
    // file left by an earlier case would fail the later ones too.
    const auto fresh = clickLaunch();
    fresh->click(c.userInfo);
    fresh->platform.advance(0ms);
    EXPECT_TRUE(filesInKeeper().empty());
    EXPECT_EQ(fresh->platform.opened, std::vector<std::string>{halvikApp});
    EXPECT_TRUE(fresh->platform.terminated);
  }
}

TEST_P(ClickTest, AKeeperReplacedByALinkGetsNoFile) {
  const std::string elsewhere = keeper / "elsewhere";
  fs::create_directory(elsewhere);
  // Removes only an empty folder, which frees the name for the link.
  fs::remove(keeperPath);
  fs::create_directory_symlink(elsewhere, keeperPath);
  poster->click(userInfo());
  // The link leads to a real folder that the same user may write to, so the link alone is the
  // reason for the refusal.
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_EQ(platform.opened.size(), 1U);
}

// The keeper is carried as the real path it had when posted. A folder above it swapped for a
// link by the time of the click must not lead the file elsewhere.
TEST_P(ClickTest, AFolderAboveTheKeeperSwappedForALinkGetsNoFile) {
  const std::string parent = keeper / "parent", elsewhere = keeper / "elsewhere";
  fs::create_directories(parent + "/keeper");
  fs::create_directories(elsewhere + "/keeper");
  const nlohmann::json info = {{"thread", "t"}, {"keeper", parent + "/keeper"}};
  // From here on the posted path leads through the link to elsewhere/keeper. Its last part is a
  // real folder, so a check of that part alone would let the file through.
  fs::rename(parent, keeper / "moved");
  fs::create_directory_symlink(elsewhere, parent);
  poster->click(info);
  EXPECT_TRUE(fs::is_empty(elsewhere + "/keeper"));
  EXPECT_TRUE(fs::is_empty(keeper / "moved/keeper"));
  EXPECT_EQ(platform.opened.size(), 1U);
}

TEST_P(ClickTest, FileFailuresLeaveWhatTheyLeaveAndStillOpen) {
  // The temporary name is taken by a folder: nothing can be created, the old file stays.
  std::ofstream(keeperPath + "/open.json") << "old";
  // 4242 is the process number that FakePoster hands to the poster, which makes the temporary name
  // predictable here.
  fs::create_directory(keeperPath + "/open.json.4242.tmp");
  poster->click(userInfo());
  EXPECT_EQ(clickFile(), "old");
  EXPECT_EQ(platform.opened.size(), 1U);

  // open.json is a folder with something in it: the file cannot be moved and stays
  // under its temporary name.
  const auto second = clickLaunch();
  fs::remove_all(keeperPath);
  // A file cannot be renamed over a folder, so the last step fails after the content has been
  // written.
  fs::create_directories(keeperPath + "/open.json/inside");
  second->click(userInfo());
  EXPECT_NE(readFile(keeperPath + "/open.json.4242.tmp").find("kitchen-1"), std::string::npos);
  EXPECT_EQ(second->platform.opened.size(), 1U);
}

// Three levels up from /Applications/Halvik.app/Contents/Helpers/Alerts.app is
// /Applications/Halvik.app. From Contents/A/B/Alerts.app the same three steps end at Contents,
// which is no application. Nothing is opened in these cases, yet the click is still completed and
// the poster still terminates.
TEST_P(ClickTest, TheMainApplicationMustBeThreeLevelsUpWithItsIdentifier) {
  struct Case {
    const char* name;
    std::string ownBundle;
    std::map<std::string, std::string> identifiers;
  } cases[] = {
      {"one level too deep", "/Applications/Halvik.app/Contents/A/B/Alerts.app", {}},
      {"not an app", "/Applications/Halvik/Contents/Helpers/Alerts.app",
       {{"/Applications/Halvik", "app.test.Halvik"}}},
      {"another identifier", "/Applications/Halvik.app/Contents/Helpers/Alerts.app",
       {{halvikApp, "app.test.Other"}}},
      {"no bundle there", "/Applications/Halvik.app/Contents/Helpers/Alerts.app", {}},
      {"extension in capitals", "/Applications/Halvik.APP/Contents/Helpers/Alerts.app",
       {{"/Applications/Halvik.APP", "app.test.Halvik"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto fresh = GetParam().make();
    fresh->platform.ownBundle = c.ownBundle;
    fresh->platform.identifiers = c.identifiers;
    fresh->launch({"halvik-alerts"});
    fresh->click(userInfo());
    EXPECT_TRUE(fresh->platform.opened.empty());
    EXPECT_EQ(fresh->platform.events, (std::vector<std::string>{"completion", "terminate"}));
  }
}

TEST_P(ClickTest, TerminatesOnlyOnceTheWorkspaceHasReported) {
  // A failed opening counts as a report as well, so the poster ends just as it does after a
  // success.
  platform.openSucceeds = false;
  poster->click(userInfo());
  platform.advance(0ms);
  EXPECT_EQ(platform.events,
            (std::vector<std::string>{"open " + halvikApp, "completion", "terminate"}));

  const auto silent = GetParam().make();
  // With no value the fake never calls back, so the click's completion never comes. Nothing has
  // ended after 9 s, and at 10 s the launch's own limit terminates the poster.
  silent->platform.openSucceeds = std::nullopt;
  silent->launch({"halvik-alerts"});
  silent->click(userInfo());
  silent->platform.advance(9s);
  EXPECT_FALSE(silent->platform.ended());
  silent->platform.advance(1s);  // the click-delivery launch's own end still stands
  EXPECT_EQ(silent->platform.events, (std::vector<std::string>{"open " + halvikApp, "terminate"}));
}

TEST(ClickFile, NeverLandsOutsideAFolderSwappedForALinkAfterTheCheck) {
  TemporaryFolder root;
  const std::string keeper = root / "keeper", elsewhere = root / "elsewhere";
  fs::create_directory(keeper);
  fs::create_directory(elsewhere);
  // The check has to pass before the swap; otherwise the refusal below would say nothing about a
  // folder that changes in between.
  ASSERT_TRUE(alerts::isKeeperFolder(keeper));
  fs::rename(keeper, root / "moved");
  fs::create_directory_symlink(elsewhere, keeper);
  // The path now names a link, so writeClickFile must notice that itself instead of relying on the
  // earlier check.
  EXPECT_EQ(alerts::writeClickFile(keeper, "{}", 1), alerts::ClickFileOutcome::folderRefused);
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_TRUE(fs::is_empty(root / "moved"));
}

// The keeper is opened without following a link in any part of its path: through the
// kernel's own resolution where it offers that, else one folder at a time. Both ways agree.
TEST(KeeperFolder, OpensOnlyAFolderWithNoLinkOnTheWay) {
  TemporaryFolder root;
  const std::string real = root / "real";
  fs::create_directories(real + "/keeper");
  fs::create_directory_symlink(real, root / "link");
  fs::create_directory_symlink(real + "/keeper", real + "/last");
  std::ofstream(real + "/file") << "x";
  // Doubled and trailing slashes are accepted, while a link is refused both in the middle of the
  // path and as its last part. The rows that open also need the temporary folder's own path to be
  // free of links.
  const std::pair<std::string, bool> table[] = {
      {real + "/keeper", true},
      {real + "//keeper/", true},
      {root / "link/keeper", false},
      {real + "/last", false},
      {real + "/file", false},
      {real + "/missing", false},
      {"relative/keeper", false},
      {"", false},
  };
  for (const auto& [path, opens] : table) {
    SCOPED_TRACE(path);
    for (const auto open : {alerts::openFolderWithoutLinks, alerts::openFolderComponentByComponent}) {
      const int fd = open(path);
      EXPECT_EQ(fd >= 0, opens);
      // The caller owns the descriptor of a folder that was opened.
      if (fd >= 0) close(fd);
    }
  }
}

}  // namespace
}  // namespace halvik::testing
