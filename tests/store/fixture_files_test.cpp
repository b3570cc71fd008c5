// SPDX-License-Identifier: MIT
// The store over the calendar files in tests/fixtures/ics: the shapes real files hold (zones
// named, embedded or made up, all-day spans, overrides without their master, folded lines,
// several events and zones in one file, values that do not parse), each with the answer a
// user expects to see.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bridge/bridge_harness.h"
#include "ical_fixture.h"

namespace halvik::testing {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

bridge::Moment fixedNow() { return sys_days(2026y / 12 / 15) + 12h; }

void copyFixtures(const std::string& kind, const std::string& into) {
  for (const auto& entry : fs::directory_iterator(std::string(HALVIK_FIXTURES) + "/ics/" + kind)) {
    fs::copy_file(entry.path(), into + "/" + entry.path().filename().string());
  }
}

class FixtureFilesTest : public ::testing::Test {
 protected:
  Json ask(Json request) {
    request["v"] = 1;
    return answer(store, request, bridge::Timeouts{5s, 5s}, store::IcalTimeZones{});
  }
  InTimeZone zone{"Europe/Berlin"};
  IcalFolder folder;
  store::IcalStore store{store::StoreRoot{folder.root()}, fixedNow};
};

std::string eventLine(const Json& event) {
  std::string line = event["start"].get<std::string>() + " " + event["end"].get<std::string>() +
                     (event["allDay"].get<bool>() ? " all-day " : " ") + event["title"].get<std::string>() +
                     " [" + event["id"].get<std::string>() + "]";
  if (event.contains("location")) line += " @" + event["location"].get<std::string>();
  if (event.contains("url")) line += " " + event["url"].get<std::string>();
  return line;
}

TEST_F(FixtureFilesTest, EventsAreAnsweredAsTheUserSeesThem) {
  copyFixtures("events", folder.calendars() + "/work");
  const Json got = ask({{"op", "events"}, {"from", "2026-11-01T00:00:00Z"}, {"to", "2026-12-02T00:00:00Z"}});
  ASSERT_EQ(got["ok"], true);

  // Files whose rules or exceptions do not parse: whatever is made of them, they must neither
  // stop the answer nor produce more than their plain reading would.
  const std::set<std::string> doubtful = {"Daily with a broken end", "Ends before it begins",
                                          "Daily with a broken exception"};
  std::vector<std::string> lines;
  std::map<std::string, int> doubtfulCounts;
  for (const Json& event : got["events"]) {
    const std::string title = event["title"];
    if (doubtful.count(title)) ++doubtfulCounts[title];
    else lines.push_back(eventLine(event));
  }
  std::sort(lines.begin(), lines.end());
  const std::vector<std::string> expected = {
      "2026-11-02T08:30:00Z 2026-11-02T08:45:00Z Standup [weekly]",
      "2026-11-05T13:00:00Z 2026-11-05T13:15:00Z Standup [weekly]",  // RDATE
      // 9 November is excluded, 16 November moved to the 17th by its override.
      "2026-11-17T10:00:00Z 2026-11-17T10:15:00Z Standup moved [weekly]",
      "2026-11-22T23:00:00Z 2026-11-25T23:00:00Z all-day Conference [allday-span]",
      "2026-11-23T08:30:00Z 2026-11-23T08:45:00Z Standup [weekly]",
      "2026-11-23T11:00:00Z 2026-11-23T12:00:00Z Moved once [lonely-overrides]",
      // A day without an end lasts the day.
      "2026-11-23T23:00:00Z 2026-11-24T23:00:00Z all-day Holiday [allday-one]",
      "2026-11-24T08:30:00Z 2026-11-24T09:30:00Z Review [zoned-berlin]",
      "2026-11-24T09:00:00Z 2026-11-24T10:00:00Z Wherever I am [floating]",
      "2026-11-24T11:30:00Z 2026-11-24T12:00:00Z Call with the office [own-zone]",  // +05:30
      "2026-11-24T13:00:00Z 2026-11-24T14:30:00Z Workshop [duration]",
      // A time without an end ends where it starts.
      "2026-11-24T16:00:00Z 2026-11-24T16:00:00Z Reminder to leave [no-end]",
      "2026-11-24T23:00:00Z 2026-11-25T07:00:00Z Flight [flight]",  // New York to Berlin
      "2026-11-25T13:00:00Z 2026-11-25T14:00:00Z Planning [windows-zone]",
      "2026-11-26T14:00:00Z 2026-11-26T15:00:00Z Morning in New York [several-1]",
      "2026-11-26T18:00:00Z 2026-11-26T19:00:00Z Evening in Berlin [several-2]",
      "2026-11-27T08:00:00Z 2026-11-27T09:00:00Z Nameless [no_uid]",
      "2026-11-27T09:00:00Z 2026-11-27T17:00:00Z Offsite with a long agenda [long-text] "
      "@Main hall, floor 2 https://example.org/offsite?day=1&room=2",
      "2026-11-27T23:00:00Z 2026-11-28T23:00:00Z all-day Folded lines everywhere [folded]",
      "2026-11-28T10:00:00Z 2026-11-28T11:00:00Z Written on a Unix box [lf-only]",
      "2026-11-30T08:30:00Z 2026-11-30T08:45:00Z Standup [weekly]",
      "2026-12-01T09:00:00Z 2026-12-01T10:00:00Z Moved twice [lonely-overrides]",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_LE(doubtfulCounts["Daily with a broken end"], 3);
  EXPECT_LE(doubtfulCounts["Ends before it begins"], 1);
  EXPECT_LE(doubtfulCounts["Daily with a broken exception"], 3);
}

TEST_F(FixtureFilesTest, RemindersAreAnsweredAndLeftAsTheyWere) {
  copyFixtures("todos", folder.reminders() + "/home");
  const Json got = ask({{"op", "reminders"}, {"completedSince", "2026-12-01T00:00:00Z"}});
  ASSERT_EQ(got["ok"], true);
  std::vector<std::string> lines;
  for (const Json& reminder : got["reminders"]) {
    lines.push_back(reminder["id"].get<std::string>() + " " + reminder["title"].get<std::string>() +
                    " due " + reminder["due"].dump() + " done " + reminder["doneAt"].dump());
  }
  std::sort(lines.begin(), lines.end());
  const std::vector<std::string> expected = {
      "done Buy milk due null done \"2026-12-10T18:00:00Z\"",
      "due-day Pay rent due \"2026-12-01\" done null",
      "due-utc Call the bank due \"2026-11-22T08:30:00Z\" done null",
      "due-zoned Dentist due \"2026-11-23T13:00:00Z\" done null",
      "no-due Someday due null done null",
  };
  EXPECT_EQ(lines, expected);

  // Reading changes nothing, and neither does a change to another reminder.
  const std::string completedPath = folder.reminders() + "/home/completed.ics";
  const std::string before = readFile(completedPath);
  ASSERT_EQ(ask({{"op", "complete"}, {"id", "no-due"}, {"done", true}})["ok"], true);
  EXPECT_EQ(readFile(completedPath), before);
}

}  // namespace
}  // namespace halvik::testing
