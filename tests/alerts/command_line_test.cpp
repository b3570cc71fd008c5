// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <gtest/gtest.h>

#include "alerts/command_line.h"
#include "temporary_folder.h"
#include "text/graphemes.h"

namespace halvik::alerts {
namespace {

using testing::TemporaryFolder;

// Checks how the poster's command line becomes a post request, from the single parts up to the
// whole. The first tests cover the lookup of an argument and the rules for a thread and a keeper
// folder. The last two pass complete command lines to readPostRequest, which refuses them or
// returns a request with defaults filled in and long texts cut.
TEST(Argument, TakesTheArgumentAfterTheFirstMatch) {
  // The value is whatever follows the first match, even if it looks like an option: --title yields
  // "--body". The first --body is the one at index 3, so its value is "x" and the later "y" is
  // ignored.
  const Arguments tricky{"halvik-alerts", "post", "--title", "--body", "x", "--body", "y"};
  EXPECT_EQ(argument(tricky, "--title"), "--body");
  EXPECT_EQ(argument(tricky, "--body"), "x");
  EXPECT_EQ(argument(tricky, "--thread"), std::nullopt);
  EXPECT_EQ(argument({"p", "post", "--body"}, "--body"), std::nullopt);
  // An empty value is still a value, unlike a missing one.
  EXPECT_EQ(argument({"p", "post", "--body", ""}, "--body"), "");
  EXPECT_EQ(argument({"--keeper", "/a"}, "--keeper"), "/a");  // argument 0 is scanned too
  EXPECT_EQ(argument({"p", "--BODY", "x"}, "--body"), std::nullopt);
}

TEST(IsThreadId, AcceptsAsciiLettersDigitsAndHyphensUpTo64) {
  // The length limit is inclusive: 64 letters pass and 65 do not. Bytes above 0x7F are refused, as
  // is a trailing line break.
  const std::pair<std::string, bool> table[] = {
      {std::string(64, 'a'), true}, {std::string(65, 'a'), false}, {"Thread-42-ABC", true},
      {"-", true},                  {"", false},                   {"a_b", false},
      {"a.b", false},               {"a b", false},                {"caf\xC3\xA9", false},
      {"a/b", false},               {"ab\r\n", false},             {"\xD9\xA3", false},
  };
  for (const auto& [text, expected] : table) {
    SCOPED_TRACE(text);
    EXPECT_EQ(isThreadId(text), expected);
  }
}

TEST(IsKeeperFolder, AcceptsOnlyTheUsersOwnDirectoryItself) {
  TemporaryFolder folder;
  const std::string own = folder / "keeper";
  std::filesystem::create_directory(own);
  std::filesystem::create_directory_symlink(own, folder / "link");
  std::ofstream(folder / "file") << "x";
  // Another user's folder: "/" belongs to root, so a test running as root makes its own.
  std::string foreign = "/";
  if (getuid() == 0) {
    foreign = folder / "foreign";
    std::filesystem::create_directory(foreign);
    // Without the change of owner the folder would belong to the test's own user and would rightly
    // be accepted.
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
  }
  // The row with "\0x" passes its length, since a plain literal would end at the zero byte. System
  // calls would stop there too and see the valid folder, so such a path must be refused as a
  // whole.
  const std::pair<std::string, bool> table[] = {
      {own, true},
      {own + "/", true},
      {own + "/../keeper", true},
      {"keeper", false},
      {own + std::string("\0x", 2), false},
      {folder / "link", false},
      {foreign, false},
      {folder / "file", false},
      {folder / "missing", false},
      {"", false},
  };
  for (const auto& [path, expected] : table) {
    SCOPED_TRACE(path);
    EXPECT_EQ(isKeeperFolder(path), expected);
  }
}

TEST(ReadPostRequest, RefusesBadCommandLines) {
  TemporaryFolder keeper;
  // Apart from the missing or bad part that each row is about, the other arguments are valid, so a
  // refusal can be traced to that part.
  const Arguments table[] = {
      {"p", "post", "--thread", "t1", "--keeper", keeper.path()},
      {"p", "post", "--thread", "t1", "--keeper", keeper.path(), "--body"},
      {"p", "post", "--body", "b", "--keeper", keeper.path()},
      {"p", "post", "--body", "b", "--thread", "t_1", "--keeper", keeper.path()},
      {"p", "post", "--body", "b", "--thread", "t1"},
      {"p", "post", "--body", "b", "--thread", "t1", "--keeper", "relative"},
      {"p", "post", "--body", "b", "--thread", "t1", "--keeper", keeper / "missing"},
  };
  for (const Arguments& arguments : table) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    EXPECT_FALSE(readPostRequest(arguments));
  }
}

TEST(ReadPostRequest, AppliesDefaultsAndCutsOnCharacters) {
  TemporaryFolder keeper;
  const std::string flag = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";
  const std::string thumb = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";
  const std::string combined = "a\xCC\x8A";
  std::string flags, thumbs, body;
  for (int i = 0; i < 100; ++i) flags += flag;
  for (int i = 0; i < 81; ++i) thumbs += thumb;
  for (int i = 0; i < 301; ++i) body += combined;
  auto request = readPostRequest({"p", "post", "--body", body, "--thread", "t1", "--thread", "t2",
                                  "--keeper", keeper.path() + "/", "--title", flags, "--subtitle",
                                  thumbs});
  ASSERT_TRUE(request);
  // 100 flags of 8 bytes are cut to 80, or 640 bytes. A cut by code points would keep only 40
  // flags.
  EXPECT_EQ(request->title.size(), 80 * flag.size());
  EXPECT_EQ(request->subtitle.size(), 80 * thumb.size());
  // Count and size together show that 300 whole characters of 3 bytes remain, 900 bytes in all,
  // with no accent lost at the end.
  EXPECT_EQ(text::countCharacters(request->body), 300U);
  EXPECT_EQ(request->body.size(), 300 * combined.size());
  EXPECT_EQ(request->thread, "t1");
  EXPECT_EQ(request->keeper, keeper.path());  // its real path

  // The closing --title has no value, so the default title applies, whereas the empty body was
  // given and is kept.
  request = readPostRequest({"p", "post", "--body", "", "--thread", "-", "--keeper", keeper.path(),
                             "--title"});
  ASSERT_TRUE(request);
  EXPECT_EQ(request->title, "Halvik");
  EXPECT_EQ(request->subtitle, "");
  EXPECT_EQ(request->body, "");
}

}  // namespace
}  // namespace halvik::alerts
