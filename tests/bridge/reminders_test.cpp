// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "bridge/due_words.h"
#include "bridge_harness.h"
#include "store_under_test.h"

namespace halvik::bridge {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using testing::answer;
using testing::errorOf;

// Sends reminders requests to a seeded store and checks what comes back: which reminders, in which
// order, with which due and completion texts, and what happens when the store is slow or silent.
// The fixture puts two lists into the store; a test then fills store.reminders, sends a request
// and compares the JSON. Seeding has to come before the request, since the answer shows what the
// store holds by then. The table for dueWords() skips the request and calls that function
// directly.
Moment at(sys_days day, hours h = 0h, minutes m = 0min) { return day + h + m; }

// A done reminder gets 20 November 2026, 10:00 UTC as its completion date, and the completedSince
// cut-offs in the tests are chosen around it.
Reminder reminder(const std::string& id, const std::string& list, bool done = false) {
  Reminder r;
  r.identifier = id;
  r.title = "Reminder " + id;
  r.calendarIdentifier = list;
  r.completed = done;
  if (done) r.completionDate = at(2026y / 11 / 20, 10h);
  return r;
}

class RemindersTest : public testing::StoreScenario {
 protected:
  void SetUp() override {
    testing::grantFullAccess(store);
    store.reminderLists = {{"home", "Home", std::nullopt, std::nullopt, reminderEntityMask},
                           {"work", "Work", std::nullopt, std::nullopt, reminderEntityMask}};
    store.defaultReminderList = "home";
  }
  std::vector<std::string> idsIn(const Json& got) {
    std::vector<std::string> ids;
    for (const Json& item : got["reminders"]) ids.push_back(item["id"]);
    return ids;
  }
  // Sets v and op after taking the caller's fields, so a test passes just what differs. The 50 ms
  // time-outs keep a test with a silent store short.
  Json ask(Json fields = Json::object()) {
    fields["v"] = 1;
    fields["op"] = "reminders";
    return answer(bridgeStore, fields, Timeouts{50ms, 50ms}, zones);
  }
  // Lives as long as the fixture, so due dates without a zone of their own are read in Berlin
  // time, one hour ahead of UTC in November.
  testing::InTimeZone zone{"Europe/Berlin"};
  // Every platform knows UTC, in which a store may give a zoned due date.
  store::MemoryTimeZones zones{{{"UTC", std::chrono::hours(0)}, {"America/New_York", std::chrono::hours(-5)}}};
};
HALVIK_RUN_ON_EVERY_STORE(RemindersTest);

TEST_P(RemindersTest, OpenRemindersFirstThenThoseCompletedSince) {
  store.reminders = {reminder("done-1", "home", true), reminder("open-1", "home"),
                     reminder("open-2", "work"), reminder("done-2", "work", true)};
  // Moves done-2 to 1 November, so that the cut-off on 10 November lets done-1 through and holds
  // this one back.
  store.reminders[3].completionDate = at(2026y / 11 / 1);
  using Ids = std::vector<std::string>;
  EXPECT_EQ(idsIn(ask()), (Ids{"open-1", "open-2"}));
  EXPECT_EQ(idsIn(ask({{"completedSince", "2026-11-10T00:00:00Z"}})),
            (Ids{"open-1", "open-2", "done-1"}));
  EXPECT_EQ(idsIn(ask({{"completedSince", "2026-10-01T00:00:00+02:00"}})),
            (Ids{"open-1", "open-2", "done-1", "done-2"}));
  // A cut-off that cannot be read counts as none: completed reminders stay out and the request
  // does not fail.
  EXPECT_EQ(idsIn(ask({{"completedSince", "yesterday"}})), (Ids{"open-1", "open-2"}));
  EXPECT_EQ(idsIn(ask({{"lists", {"work"}}, {"completedSince", "2026-10-01T00:00:00Z"}})),
            (Ids{"open-2", "done-2"}));
}

// An empty array and an array with just an unknown id both choose no list. No search is started
// then, yet both lists are still reported.
TEST_P(RemindersTest, AnEmptyChoiceFetchesNothingButStillListsEveryList) {
  store.reminders = {reminder("open-1", "home")};
  for (const Json& lists : {Json::array(), Json{"gone"}}) {
    store.fetches = 0;
    const Json got = ask({{"lists", lists}, {"completedSince", "2026-10-01T00:00:00Z"}});
    EXPECT_EQ(got["reminders"], Json::array());
    EXPECT_EQ(got["lists"].size(), 2U);
    EXPECT_EQ(store.fetches, 0);
  }
  EXPECT_EQ(ask({{"lists", "home"}}), errorOf("bad-request", "lists: at most 40 ids"));
}

// The cap takes 450 open and the first 50 completed reminders, d0 to d49. The three bad
// identifiers are dropped after that and not replaced, which leaves 497 with d49 at index 496;
// filtering first would give 500 and end at d52.
TEST_P(RemindersTest, CapsAt500BeforeLeavingOutBadIdentifiers) {
  for (int i = 0; i < 450; ++i) store.reminders.push_back(reminder(std::string("o").append(std::to_string(i)), "home"));
  for (int i = 0; i < 100; ++i) {
    store.reminders.push_back(reminder(std::string("d").append(std::to_string(i)), "home", true));
  }
  store.reminders[0].identifier = "";
  store.reminders[1].identifier = std::string(256, 'x');
  store.reminders[2].identifier = "a|b";
  // Has to follow the seeding, because unheld() judges the data held at this point.
  HALVIK_SKIP_WHEN_UNHELD();
  const Json got = ask({{"completedSince", "2026-01-01T00:00:00Z"}});
  ASSERT_EQ(got["reminders"].size(), 497U);
  EXPECT_EQ(got["reminders"][496]["id"], "d49");
}

TEST_P(RemindersTest, KeepsTheFirst500InTheStoresOrder) {
  for (int i = 0; i < 520; ++i) store.reminders.push_back(reminder(std::string("o").append(std::to_string(i)), "home"));
  store.reminders.push_back(reminder("done", "home", true));
  HALVIK_SKIP_WHEN_UNHELD();
  const Json got = ask({{"completedSince", "2026-01-01T00:00:00Z"}});
  ASSERT_EQ(got["reminders"].size(), 500U);
  for (std::size_t i = 0; i < 500; ++i) ASSERT_EQ(got["reminders"][i]["id"], "o" + std::to_string(i));
}

// How many searches the bridge starts is the memory store's to count.
TEST(RemindersFetches, OpenRemindersThatFillTheAnswerLeaveCompletedOnesUnfetched) {
  store::MemoryStore store;
  testing::grantFullAccess(store);
  store.reminderLists = {{"home", "Home", std::nullopt, std::nullopt, reminderEntityMask}};
  // With 500 open reminders the answer is full after one search. With 499 one place is free, so a
  // second search runs and d0 takes index 499, while d1 and d2 fall to the cap.
  const struct {
    int open;
    int fetches;
    const char* last;
  } table[] = {{500, 1, "o499"}, {499, 2, "d0"}};
  for (const auto& row : table) {
    SCOPED_TRACE(row.open);
    store.reminders.clear();
    for (int i = 0; i < row.open; ++i) store.reminders.push_back(reminder(std::string("o").append(std::to_string(i)), "home"));
    for (int i = 0; i < 3; ++i) store.reminders.push_back(reminder(std::string("d").append(std::to_string(i)), "home", true));
    store.fetches = 0;
    const Json got = answer(store, {{"v", 1}, {"op", "reminders"}, {"completedSince", "2026-01-01T00:00:00Z"}});
    ASSERT_EQ(got["reminders"].size(), 500U);
    EXPECT_EQ(got["reminders"][499]["id"], row.last);
    EXPECT_EQ(store.fetches, row.fetches);
  }
}

// Outer blanks of a title go and its line break becomes a space, a missing title becomes an empty
// string, and a completed reminder without a completion date is left out.
TEST_P(RemindersTest, ItemsCarryAllSixKeys) {
  Reminder done = reminder("done", "home", true);
  done.title = std::nullopt;
  Reminder doneWithoutDate = reminder("done-no-date", "home", true);
  doneWithoutDate.completionDate.reset();
  Reminder open = reminder("open", "work");
  open.title = "  Call\nback ";
  open.due = DueComponents{2026, 11, 22, std::nullopt, std::nullopt, std::nullopt};
  store.reminders = {open, done, doneWithoutDate};
  const Json got = ask({{"completedSince", "2026-01-01T00:00:00Z"}});
  EXPECT_EQ(got["reminders"], Json::parse(R"([
    {"id":"open","title":"Call back","list":"work","done":false,"due":"2026-11-22","doneAt":null},
    {"id":"done","title":"","list":"home","done":true,"due":null,"doneAt":"2026-11-20T10:00:00Z"}])"));
}

// 09:30 at five hours behind UTC is 14:30Z. The reminder without a zone is read in Berlin, so
// 00:05 becomes 23:05Z on the day before.
TEST_P(RemindersTest, DueMomentsKeepTheZoneTheStoreGaveThem) {
  Reminder zoned = reminder("zoned", "home");
  zoned.due = DueComponents{2026, 11, 22, 9, 30, std::string("America/New_York")};
  Reminder local = reminder("local", "home");
  local.due = DueComponents{2026, 11, 22, 0, 5, std::nullopt};
  store.reminders = {zoned, local};
  const Json got = ask();
  EXPECT_EQ(got["reminders"][0]["due"], "2026-11-22T14:30:00Z");
  EXPECT_EQ(got["reminders"][1]["due"], "2026-11-21T23:05:00Z");
}

TEST_P(RemindersTest, DueWordsTellDaysFromMoments) {
  // Without an hour the result stays a plain day; with one it is a moment in UTC. Hour 24 and
  // minute 90 carry to 01:30 on the 23rd, and New York's five hours make that 06:30Z. Month 13 is
  // January 2027, whose day 40 is 9 February. A missing year or day gives null.
  const std::pair<std::optional<DueComponents>, Json> table[] = {
      {DueComponents{2026, 11, 22, {}, {}, {}}, "2026-11-22"},
      {DueComponents{2026, 11, 22, 9, 30, {}}, "2026-11-22T08:30:00Z"},
      {DueComponents{2026, 11, 22, 0, {}, {}}, "2026-11-21T23:00:00Z"},  // hour 0 is an hour
      {DueComponents{2026, 11, 22, 9, 30, std::string("America/New_York")},
       "2026-11-22T14:30:00Z"},
      // A zone the platform does not know reads as the user's own.
      {DueComponents{2026, 11, 22, 9, 30, std::string("Nowhere/Else")}, "2026-11-22T08:30:00Z"},
      // Components out of range are carried before the zone sees them.
      {DueComponents{2026, 11, 22, 24, 90, std::string("America/New_York")},
       "2026-11-23T06:30:00Z"},
      {DueComponents{2026, 13, 40, {}, {}, {}}, "2027-02-09"},  // carried over as a calendar does
      {DueComponents{{}, 11, 22, {}, {}, {}}, nullptr},
      {DueComponents{2026, 11, {}, 9, {}, {}}, nullptr},
      {std::nullopt, nullptr},
  };
  for (const auto& [due, expected] : table) {
    SCOPED_TRACE(expected.dump());
    Reminder r;
    r.due = due;
    EXPECT_EQ(dueWords(r, zones), expected);
  }
}

TEST_P(RemindersTest, AFetchFromAnotherThreadIsSeenWhole) {
  for (int i = 0; i < 300; ++i) store.reminders.push_back(reminder(std::string("o").append(std::to_string(i)), "home"));
  store.reminders.push_back(reminder("d", "work", true));
  store.delivery = store::MemoryStore::Delivery::laterFromThread;
  store.deliveryDelay = 5ms;
  // Calls answer() directly, so the 50 ms limit of ask() does not apply while the other thread
  // delivers.
  const Json got = answer(bridgeStore, {{"v", 1}, {"op", "reminders"},
                                  {"completedSince", "2026-01-01T00:00:00Z"}});
  EXPECT_EQ(got["reminders"].size(), 301U);
  // A fetch that ends without an array reads as no reminders, not as an error.
  store.fetchGivesNoArray = true;
  EXPECT_EQ(answer(bridgeStore, {{"v", 1}, {"op", "reminders"}})["reminders"], Json::array());
}

TEST_P(RemindersTest, AFetchThatNeverCallsBackTimesOut) {
  store.reminders = {reminder("o", "home")};
  store.delivery = store::MemoryStore::Delivery::never;
  EXPECT_EQ(ask(), errorOf("failed", "Reminders did not answer in time"));
  // A fetch that answers only after the time-out is no answer either, and touches nothing
  // of the run that gave up on it.
  store.delivery = store::MemoryStore::Delivery::laterFromThread;
  // 200 ms against time-outs of 1 ms puts the delivery well after the bridge has given up.
  store.deliveryDelay = 200ms;
  EXPECT_EQ(answer(bridgeStore, {{"v", 1}, {"op", "reminders"}}, Timeouts{1ms, 1ms}),
            errorOf("failed", "Reminders did not answer in time"));
}

}  // namespace
}  // namespace halvik::bridge
