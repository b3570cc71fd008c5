// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "bridge/due_day.h"
#include "bridge/move_alarms.h"
#include "bridge_harness.h"
#include "store_under_test.h"

namespace halvik::bridge {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using testing::answer;
using testing::errorOf;

Alarm absolute(Moment at) { return {at, std::nullopt, std::nullopt}; }
Alarm relative(long long seconds) { return {std::nullopt, seconds, std::nullopt}; }

class ReminderChangesTest : public testing::StoreScenario {
 protected:
  void SetUp() override {
    testing::grantFullAccess(store);
    store.reminderLists = {{"home", "Home", std::nullopt, std::nullopt, reminderEntityMask},
                           {"work", "Work", std::nullopt, std::nullopt, reminderEntityMask}};
    store.eventCalendars = {{"meetings", "Meetings", std::nullopt, std::nullopt, eventEntityMask}};
    store.defaultReminderList = "home";
    Reminder milk;
    milk.identifier = "milk";
    milk.title = "Buy milk";
    milk.calendarIdentifier = "home";
    store.reminders = {milk};
    Event meeting;
    meeting.calendarItemIdentifier = "meeting-1";
    meeting.calendarIdentifier = "meetings";
    store.storedEvents = {meeting};
  }
  Json ask(const std::string& op, Json fields) {
    fields["v"] = 1;
    fields["op"] = op;
    return answer(bridgeStore, fields, {}, zones);
  }
  Reminder& milk() { return store.reminders[0]; }

  store::MemoryTimeZones zones{{{"UTC", std::chrono::hours(0)}, {"America/New_York", std::chrono::hours(-5)}}};

  testing::InTimeZone zone{"Europe/Berlin"};  // UTC+1 in November and December
};
HALVIK_RUN_ON_EVERY_STORE(ReminderChangesTest);

TEST(DueDay, ReadsTenCharactersAsThreeIntegers) {
  using Day = std::array<long long, 3>;
  const std::pair<const char*, std::optional<Day>> table[] = {
      {"2026-11-22", Day{2026, 11, 22}},
      {"2026-1-022", Day{2026, 1, 22}},
      {"2026-13-40", Day{2026, 13, 40}},
      {"+2026-1-+2", Day{2026, 1, 2}},
      {"--2026-1-2", Day{2026, 1, 2}},
      {"2026-x-1-2", Day{2026, 1, 2}},  // a piece that is no integer is dropped
      {"2026/11/22", std::nullopt},
      {"2026-11-2", std::nullopt},
      {"2026-11-222", std::nullopt},
      {"2026-11-2 ", std::nullopt},
      {"1-2-3-4567", std::nullopt},
      {"2026-+-222", std::nullopt},
  };
  for (const auto& [text, expected] : table) {
    SCOPED_TRACE(text);
    EXPECT_EQ(dueDay(text), expected);
  }
}

TEST(MoveAlarms, MovesOnlyAbsoluteAlarmsWithinAMinuteEachToItsOwn) {
  const Moment oldDue = sys_days(2026y / 11 / 22) + 9h;
  const Moment newDue = sys_days(2026y / 12 / 1) + 9h;
  Reminder r;
  r.alarms = {absolute(oldDue - 59s), absolute(oldDue + 60s), absolute(oldDue), relative(-900), absolute(oldDue - 60s)};
  Reminder unchanged = r;
  moveAlarms(unchanged, std::nullopt, newDue);
  EXPECT_EQ(unchanged.alarms.size(), 5U);

  moveAlarms(r, oldDue, newDue);
  ASSERT_EQ(r.alarms.size(), 5U);
  EXPECT_EQ(r.alarms[0].absoluteDate, oldDue + 60s);
  EXPECT_EQ(r.alarms[1].relativeOffset, -900);
  EXPECT_EQ(r.alarms[2].absoluteDate, oldDue - 60s);
  EXPECT_EQ(r.alarms[3].absoluteDate, newDue);
  EXPECT_EQ(r.alarms[4].absoluteDate, newDue);

  Reminder removed;
  removed.alarms = {absolute(oldDue), absolute(oldDue - 1h)};
  moveAlarms(removed, oldDue, std::nullopt);
  ASSERT_EQ(removed.alarms.size(), 1U);
  EXPECT_EQ(removed.alarms[0].absoluteDate, oldDue - 1h);
}

TEST_P(ReminderChangesTest, CompleteSetsTheDoneStateEitherWay) {
  EXPECT_EQ(ask("complete", {{"id", "milk"}, {"done", true}}),
            (Json{{"v", 1}, {"ok", true}, {"id", "milk"}, {"done", true}, {"title", "Buy milk"}}));
  EXPECT_TRUE(milk().completed);
  EXPECT_EQ(ask("complete", {{"id", "milk"}, {"done", false}})["done"], false);
  EXPECT_FALSE(milk().completed);
  EXPECT_EQ(store.saves, 2);
}

TEST_P(ReminderChangesTest, CompleteChangesNothingElseOfTheReminder) {
  milk().due = DueComponents{2026, 11, 22, 9, 30, std::string("America/New_York")};
  const Moment due = sys_days(2026y / 11 / 22) + 14h + 30min;
  milk().alarms = {absolute(due - 1h), relative(-900), absolute(due)};
  const Reminder before = milk();
  ASSERT_EQ(ask("complete", {{"id", "milk"}, {"done", true}})["ok"], true);
  EXPECT_TRUE(milk().completed);
  EXPECT_EQ(milk().title, before.title);
  EXPECT_EQ(milk().calendarIdentifier, "home");
  ASSERT_TRUE(milk().due);
  EXPECT_EQ(milk().due->year, 2026);
  EXPECT_EQ(milk().due->month, 11);
  EXPECT_EQ(milk().due->day, 22);
  EXPECT_EQ(milk().due->hour, 9);
  EXPECT_EQ(milk().due->minute, 30);
  EXPECT_EQ(milk().due->timeZone, "America/New_York");
  ASSERT_EQ(milk().alarms.size(), 3U);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(milk().alarms[i].absoluteDate, before.alarms[i].absoluteDate);
    EXPECT_EQ(milk().alarms[i].relativeOffset, before.alarms[i].relativeOffset);
  }
}

TEST_P(ReminderChangesTest, ErrorsComeInTheirOrder) {
  const Json idAndDone = errorOf("bad-request", "id and done");
  const Json gone = errorOf("not-found", "That reminder is not there any more");
  struct Case {
    const char* op;
    Json fields;
    Json expected;
  } cases[] = {
      {"complete", {{"id", "milk"}}, idAndDone},
      {"complete", {{"id", "milk"}, {"done", "yes"}}, idAndDone},
      {"complete", {{"id", "a b"}, {"done", true}}, idAndDone},
      {"complete", {{"id", "nobody"}, {"done", true}}, gone},
      {"complete", {{"id", "meeting-1"}, {"done", true}}, gone},
      {"update", {{"title", 5}}, errorOf("bad-request", "id")},
      {"update", {{"id", "nobody"}, {"title", 5}}, gone},
      {"update", {{"id", "milk"}, {"title", nullptr}}, errorOf("bad-request", "title")},
      {"update", {{"id", "milk"}, {"title", " \n"}}, errorOf("bad-request", "A reminder needs words")},
      {"update", {{"id", "milk"}, {"due", 20261122}},
       errorOf("bad-request", "due: a day, as 2026-11-22, or null")},
      {"update", {{"id", "milk"}, {"due", "2026-11-2"}},
       errorOf("bad-request", "due: a day, as 2026-11-22, or null")},
      {"add", {{"list", "nowhere"}}, errorOf("bad-request", "title")},
      {"add", {{"title", 5}}, errorOf("bad-request", "title")},
      {"add", {{"title", "\t"}, {"list", "nowhere"}}, errorOf("bad-request", "A reminder needs words")},
      {"add", {{"title", "x"}, {"list", "nowhere"}, {"due", "bad"}},
       errorOf("not-found", "That list is not there any more")},
      {"add", {{"title", "x"}, {"list", "meetings"}}, errorOf("not-found", "That list is not there any more")},
      {"add", {{"title", "x"}, {"list", "a|b"}}, errorOf("not-found", "That list is not there any more")},
      {"add", {{"title", "x"}, {"due", "2026-11-2"}}, errorOf("bad-request", "due: a day, as 2026-11-22")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + c.fields.dump());
    EXPECT_EQ(ask(c.op, c.fields), c.expected);
  }
  EXPECT_EQ(store.saves, 0);
  EXPECT_EQ(store.reminders.size(), 1U);
}

TEST_P(ReminderChangesTest, RefusedSavesAreReportedAndChangeNothing) {
  store.refuseSaves = true;
  EXPECT_EQ(ask("complete", {{"id", "milk"}, {"done", true}}),
            errorOf("failed", "Reminders did not take the change"));
  EXPECT_EQ(ask("update", {{"id", "milk"}, {"title", "Oat milk"}}),
            errorOf("failed", "Reminders did not take the change"));
  EXPECT_EQ(ask("add", {{"title", "New"}}),
            errorOf("failed", "Reminders did not take the new reminder"));
  EXPECT_FALSE(milk().completed);
  EXPECT_EQ(milk().title, "Buy milk");
  EXPECT_EQ(store.reminders.size(), 1U);
}

TEST_P(ReminderChangesTest, AddCleansTheTitleAndChoosesTheList) {
  Json got = ask("add", {{"title", "  Call Ann\n"}, {"list", 7}, {"due", "2026-11-22"}});
  ASSERT_EQ(got["ok"], true);
  EXPECT_EQ(got["list"], "home");
  const Reminder* added = store.reminder(got["id"]);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->title, "Call Ann");
  EXPECT_EQ(added->calendarIdentifier, "home");
  EXPECT_TRUE(added->alarms.empty());
  EXPECT_EQ(added->due->year, 2026);
  EXPECT_FALSE(added->due->hour);
  EXPECT_FALSE(added->due->timeZone);
  // Read back, the due day is the same text.
  const Json listed = answer(bridgeStore, {{"v", 1}, {"op", "reminders"}, {"lists", {"home"}}});
  EXPECT_EQ(listed["reminders"][1]["due"], "2026-11-22");

  got = ask("add", {{"title", std::string(400, 'x')}, {"list", "work"}, {"due", nullptr}});
  EXPECT_EQ(got["list"], "work");
  EXPECT_EQ(store.reminder(got["id"])->title->size(), 300U);
  EXPECT_FALSE(store.reminder(got["id"])->due);

  store.defaultReminderList.reset();
  EXPECT_EQ(ask("add", {{"title", "x"}}), errorOf("not-found", "Reminders has no list to add to"));
  EXPECT_EQ(ask("add", {{"title", "x"}, {"list", "work"}})["list"], "work");
}

TEST_P(ReminderChangesTest, UpdateKeepsTheTimeOfDayAndMovesAlarmsThatSatOnIt) {
  milk().due = DueComponents{2026, 11, 22, 9, 30, std::nullopt};
  const Moment oldDue = sys_days(2026y / 11 / 22) + 8h + 30min;  // 09:30 in Berlin
  milk().alarms = {absolute(oldDue), absolute(oldDue - 15min)};
  const Json got = ask("update", {{"id", "milk"}, {"due", "2026-12-01"}});
  EXPECT_EQ(got, (Json{{"v", 1}, {"ok", true}, {"id", "milk"}, {"title", "Buy milk"},
                       {"due", "2026-12-01T08:30:00Z"}}));
  ASSERT_EQ(milk().alarms.size(), 2U);
  EXPECT_EQ(milk().alarms[0].absoluteDate, oldDue - 15min);
  EXPECT_EQ(milk().alarms[1].absoluteDate, sys_days(2026y / 12 / 1) + 8h + 30min);
}

TEST_P(ReminderChangesTest, UpdateKeepsTheTimeOfDayAsTheUserSeesItWhateverZoneTheDueHad) {
  const Moment oldDue = sys_days(2026y / 11 / 22) + 8h + 30min;  // 09:30 in Berlin, stated elsewhere
  for (const DueComponents& old : {DueComponents{2026, 11, 22, 8, 30, std::string("UTC")},
                                   DueComponents{2026, 11, 22, 3, 30, std::string("America/New_York")}}) {
    SCOPED_TRACE(*old.timeZone);
    milk().due = old;
    milk().alarms = {absolute(oldDue)};
    EXPECT_EQ(ask("update", {{"id", "milk"}, {"due", "2026-12-01"}})["due"], "2026-12-01T08:30:00Z");
    EXPECT_EQ(milk().due->hour, 9);
    EXPECT_EQ(milk().due->minute, 30);
    EXPECT_FALSE(milk().due->timeZone);
    EXPECT_EQ(milk().alarms[0].absoluteDate, sys_days(2026y / 12 / 1) + 8h + 30min);
  }
}

TEST_P(ReminderChangesTest, UpdateOfADayKeepsADayAndMovesAMidnightAlarm) {
  milk().due = DueComponents{2026, 11, 22, std::nullopt, std::nullopt, std::nullopt};
  milk().alarms = {absolute(sys_days(2026y / 11 / 21) + 23h)};  // local midnight of the 22nd
  EXPECT_EQ(ask("update", {{"id", "milk"}, {"due", "2026-12-01"}})["due"], "2026-12-01");
  EXPECT_EQ(milk().alarms[0].absoluteDate, sys_days(2026y / 11 / 30) + 23h);
}

TEST_P(ReminderChangesTest, UpdateWithNullRemovesTheDueAndItsAlarm) {
  milk().due = DueComponents{2026, 11, 22, 9, 0, std::nullopt};
  const Moment nine = sys_days(2026y / 11 / 22) + 8h;
  milk().alarms = {absolute(nine), absolute(nine - 1h)};
  EXPECT_EQ(ask("update", {{"id", "milk"}, {"due", nullptr}})["due"], nullptr);
  EXPECT_FALSE(milk().due);
  ASSERT_EQ(milk().alarms.size(), 1U);
  EXPECT_EQ(milk().alarms[0].absoluteDate, nine - 1h);
}

TEST_P(ReminderChangesTest, UpdateWithoutChangesStillSaves) {
  milk().alarms = {absolute(sys_days(2026y / 11 / 22))};
  EXPECT_EQ(ask("update", {{"id", "milk"}, {"due", "2026-12-01"}})["due"], "2026-12-01");
  EXPECT_EQ(milk().alarms[0].absoluteDate, sys_days(2026y / 11 / 22));  // no old due: no move
  EXPECT_EQ(ask("update", {{"id", "milk"}, {"title", " Oat milk "}}),
            (Json{{"v", 1}, {"ok", true}, {"id", "milk"}, {"title", "Oat milk"}, {"due", "2026-12-01"}}));
  EXPECT_EQ(ask("update", {{"id", "milk"}})["title"], "Oat milk");
  EXPECT_EQ(store.saves, 3);
}

}  // namespace
}  // namespace halvik::bridge
