// SPDX-License-Identifier: MIT
// The store over the calendar service, on the real service in the private session this
// program runs in: what only this store does, beside the scenarios every store passes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <thread>

#include "alerts/temporary_folder.h"
#include "bridge/bridge_harness.h"
#include "service_fixture.h"
#include "store/calendar_service/calendar_service_store.h"
#include "store/calendar_service/change_lock_folder.h"
#include "store/calendar_service/service_reminder_search.h"
#include "store/vdir/folder_lock.h"
#include "store/zones/ical_time_zones.h"

namespace halvik::testing {
namespace {

using bridge::EntityType;
using Json = nlohmann::json;
using namespace std::chrono_literals;

// Runs the store against a live calendar service: the fixtures fill the service with iCalendar
// text through ServiceLists, JSON requests go through answer() into the store, and the replies are
// compared with expected JSON. Where a change is tested, the item's text is also read back from
// the service, past the store, so a correct reply with a wrong write still fails. The base fixture
// holds the lists, the store and the Berlin time zone; the two derived fixtures add events or
// to-dos in SetUp, before their tests run. The last tests build further stores on the same service
// to put two writers in each other's way.
const char* const customZone =
    "BEGIN:VTIMEZONE\r\nTZID:Custom/Minus3\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
    "TZOFFSETFROM:-0300\r\nTZOFFSETTO:-0300\r\nTZNAME:M3\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

// Without zones the text defines none, so a TZID in the items depends on a definition that an
// earlier put() gave to the same list.
std::string calendarOf(const std::string& items, const std::string& zones = "") {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + zones + items + "END:VCALENDAR\r\n";
}

// Each line passed in has to end in CRLF, or END:VTODO would run on from the last property and the
// component would not close.
std::string todo(const std::string& uid, const std::string& lines) {
  return "BEGIN:VTODO\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\n" + lines + "END:VTODO\r\n";
}

class CalendarServiceStoreTest : public ::testing::Test {
 protected:
  // GoogleTest calls this for the derived fixtures' suites too. It has to come before a test makes
  // lists, because it switches off whatever lists are enabled at that moment.
  static void SetUpTestSuite() { switchOffBuiltInLists(); }

  // The request is taken by value so that the protocol version can be added without touching the
  // caller's object.
  Json ask(Json request) {
    request["v"] = 1;
    return answer(store, request, {}, zones);
  }

  // Members are destroyed in reverse order, so the store is gone before the destructor of lists
  // empties and removes what the test made.
  ServiceLists lists;
  store::IcalTimeZones zones;
  // The store gets the same shared connection that lists uses, so both talk to one service.
  store::CalendarServiceStore store{[] { return privateService(); }};
  // Times without a zone are read in Berlin unless a test sets another zone for a while.
  InTimeZone zone{"Europe/Berlin"};
};

// The first check needs a service with no enabled list at all, so it also depends on earlier tests
// having removed theirs.
TEST_F(CalendarServiceStoreTest, AccessWordsFollowTheListsTheServiceHas) {
  EXPECT_EQ(ask({{"op", "status"}}), (Json{{"v", 1}, {"ok", true}, {"reminders", "restricted"}, {"calendars", "restricted"}}));
  // One list of a kind is enough for that kind's word to change, and the other kind's word must
  // stay as it was.
  lists.make("a-tasks", EntityType::reminder, {});
  EXPECT_EQ(ask({{"op", "status"}})["reminders"], "full");
  EXPECT_EQ(ask({{"op", "status"}})["calendars"], "restricted");
  lists.make("a-calendar", EntityType::event, {});
  EXPECT_EQ(ask({{"op", "status"}})["calendars"], "full");
  // Asking changes nothing, and answers at once.
  EXPECT_EQ(ask({{"op", "request"}, {"service", "calendars"}})["status"], "full");
}

// Online accounts, which only the registry makes, are in the process tests.
TEST_F(CalendarServiceStoreTest, ListsTakeTheirAccountAndOrderFromTheRegistry) {
  // Accounts come before the lists that name them as parent. ServiceLists removes in reverse
  // order, so the lists go before their accounts.
  lists.makeAccount("acct-work", "Work account");
  lists.makeAccount("acct-off", "Switched off", false);
  // Fields left out keep the defaults of List: the lists below without a parent go under the local
  // source, and their colour is #336699.
  lists.make("l-work", EntityType::reminder, {.title = "Shared", .parent = "acct-work", .colour = "#112233", .order = 2});
  // Beta is made before Alpha with the same order number, so a result in the order of making would
  // fail.
  lists.make("l-local-b", EntityType::reminder, {.title = "Beta", .order = 1});
  lists.make("l-local-a", EntityType::reminder, {.title = "Alpha", .order = 1});
  lists.make("l-first", EntityType::reminder, {.title = "Zulu", .order = 0});
  lists.make("l-hidden", EntityType::reminder, {.title = "Hidden", .enabled = false});
  // This list is itself enabled; it is the disabled account above it that has to keep it out of
  // the answer.
  lists.make("l-under-off", EntityType::reminder, {.title = "Under a switched-off account", .parent = "acct-off"});
  // Order 0 puts Zulu first despite its title, the two lists with order 1 follow as Alpha and
  // Beta, and order 2 comes last. The whole array is compared, so an extra list or field fails as
  // well.
  EXPECT_EQ(ask({{"op", "lists"}})["lists"], Json::parse(R"([
    {"id":"l-first","title":"Zulu","account":"On This Computer","color":"#336699"},
    {"id":"l-local-a","title":"Alpha","account":"On This Computer","color":"#336699"},
    {"id":"l-local-b","title":"Beta","account":"On This Computer","color":"#336699"},
    {"id":"l-work","title":"Shared","account":"Work account","color":"#112233"}])"));
}

class CalendarServiceEventsTest : public CalendarServiceStoreTest {
 protected:
  // The base fixture's members already exist when this runs, so lists can be used at once.
  void SetUp() override {
    lists.make("e-cal", EntityType::event, {});
    // The weekly rule gives 2, 9, 16, 23 and 30 March. The 23rd is excluded and the 16th moves to
    // the 17th at 15:00, which leaves four occurrences. The events "before" and "after" touch the
    // edges of the window that occurrences() asks for: one ends exactly at its start, the other
    // starts exactly at its end.
    lists.put("e-cal", EntityType::event, calendarOf(
        // Weekly in New York across its clock change (8 March), one week left out, one moved.
        "BEGIN:VEVENT\r\nUID:ny-weekly\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:New York\r\n"
        "LOCATION:Room 1\r\nURL:https://example.org/m1\r\n"
        "DTSTART;TZID=America/New_York:20260302T090000\r\nDTEND;TZID=America/New_York:20260302T100000\r\n"
        "RRULE:FREQ=WEEKLY;COUNT=5\r\nEXDATE;TZID=America/New_York:20260323T090000\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:ny-weekly\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:New York, moved\r\n"
        "RECURRENCE-ID;TZID=America/New_York:20260316T090000\r\n"
        "DTSTART;TZID=America/New_York:20260317T150000\r\nDTEND;TZID=America/New_York:20260317T160000\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:floating\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260305T080000\r\nDTEND:20260305T090000\r\nEND:VEVENT\r\n"
        // 02:30 does not exist in Berlin on 29 March: the clocks go from 02:00 to 03:00.
        "BEGIN:VEVENT\r\nUID:in-the-gap\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260329T023000\r\nDTEND:20260329T033000\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:all-day\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:20260329\r\nDTEND;VALUE=DATE:20260330\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:custom-zone\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;TZID=Custom/Minus3:20260310T120000\r\n"
        "DTEND;TZID=Custom/Minus3:20260310T130000\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:prefixed\r\nDTSTAMP:20260101T000000Z\r\n"
        "DTSTART;TZID=/freeassociation.sourceforge.net/Europe/Berlin:20260312T100000\r\n"
        "DTEND;TZID=/freeassociation.sourceforge.net/Europe/Berlin:20260312T110000\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:straddling\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260227T120000Z\r\nDTEND:20260301T120000Z\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:before\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260227T120000Z\r\nDTEND:20260301T000000Z\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:after\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260331T000000Z\r\nDTEND:20260331T010000Z\r\nEND:VEVENT\r\n",
        customZone));
  }

  // start, end and all-day of every occurrence, by identifier, in the user's zone.
  std::multimap<std::string, std::tuple<std::string, std::string, bool>> occurrences(const char* userZone) {
    // This zone has to stay in force while the store answers, since floating and all-day times get
    // their moment from it. It ends with the function, and the fixture's Berlin applies again.
    InTimeZone in(userZone);
    const Json got = ask({{"op", "events"}, {"from", "2026-03-01T00:00:00Z"}, {"to", "2026-03-31T00:00:00Z"}});
    std::multimap<std::string, std::tuple<std::string, std::string, bool>> found;
    for (const Json& e : got["events"]) {
      found.emplace(e["id"].get<std::string>(), std::make_tuple(e["start"].get<std::string>(), e["end"].get<std::string>(),
                                                               e["allDay"].get<bool>()));
    }
    return found;
  }
};

// Zoned events must give the same moments for both users, while floating and all-day ones must
// move with the user. 09:00 in New York is 14:00Z on 2 March and 13:00Z from 9 March on. Floating
// 08:00 is 07:00Z in Berlin but 16:00Z in Los Angeles.
TEST_F(CalendarServiceEventsTest, OccurrencesKeepTheirZonesAcrossClockChanges) {
  using Occurrence = std::tuple<std::string, std::string, bool>;
  // In the gap, 02:30 is read with the offset before the change, which gives 01:30Z; the end at
  // 03:30 summer time is 01:30Z too, so the event has no length. The all-day event lasts 23 hours
  // in Berlin, from 23:00Z to 22:00Z, because that day is short. If the prefixed zone were not
  // recognised, 10:00 would be read as Los Angeles time and give 17:00Z, not 09:00Z.
  const struct {
    const char* userZone;
    const char* id;
    std::vector<Occurrence> expected;
  } table[] = {
      {"Europe/Berlin", "ny-weekly",
       {{"2026-03-02T14:00:00Z", "2026-03-02T15:00:00Z", false},
        {"2026-03-09T13:00:00Z", "2026-03-09T14:00:00Z", false},
        {"2026-03-17T19:00:00Z", "2026-03-17T20:00:00Z", false},
        {"2026-03-30T13:00:00Z", "2026-03-30T14:00:00Z", false}}},
      {"America/Los_Angeles", "ny-weekly",
       {{"2026-03-02T14:00:00Z", "2026-03-02T15:00:00Z", false},
        {"2026-03-09T13:00:00Z", "2026-03-09T14:00:00Z", false},
        {"2026-03-17T19:00:00Z", "2026-03-17T20:00:00Z", false},
        {"2026-03-30T13:00:00Z", "2026-03-30T14:00:00Z", false}}},
      {"Europe/Berlin", "floating", {{"2026-03-05T07:00:00Z", "2026-03-05T08:00:00Z", false}}},
      {"America/Los_Angeles", "floating", {{"2026-03-05T16:00:00Z", "2026-03-05T17:00:00Z", false}}},
      {"Europe/Berlin", "in-the-gap", {{"2026-03-29T01:30:00Z", "2026-03-29T01:30:00Z", false}}},
      {"Europe/Berlin", "all-day", {{"2026-03-28T23:00:00Z", "2026-03-29T22:00:00Z", true}}},
      {"America/Los_Angeles", "all-day", {{"2026-03-29T07:00:00Z", "2026-03-30T07:00:00Z", true}}},
      {"America/Los_Angeles", "custom-zone", {{"2026-03-10T15:00:00Z", "2026-03-10T16:00:00Z", false}}},
      {"America/Los_Angeles", "prefixed", {{"2026-03-12T09:00:00Z", "2026-03-12T10:00:00Z", false}}},
      {"Europe/Berlin", "straddling", {{"2026-02-27T12:00:00Z", "2026-03-01T12:00:00Z", false}}},
      {"Europe/Berlin", "before", {}},
      {"Europe/Berlin", "after", {}},
  };
  std::map<std::string, std::multimap<std::string, Occurrence>> byZone;
  // One request for each zone serves all the rows that name it.
  for (const char* userZone : {"Europe/Berlin", "America/Los_Angeles"}) byZone[userZone] = occurrences(userZone);
  for (const auto& row : table) {
    SCOPED_TRACE(std::string(row.userZone) + " " + row.id);
    // An identifier that was not found gives an empty range, which is what the rows "before" and
    // "after" expect.
    const auto [first, last] = byZone[row.userZone].equal_range(row.id);
    std::vector<Occurrence> found;
    for (auto at = first; at != last; ++at) found.push_back(at->second);
    // The multimap does not order occurrences that share an identifier. UTC text of this fixed
    // form sorts by time, so the expected rows have to be written in time order.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, row.expected);
  }
}

TEST_F(CalendarServiceEventsTest, EventsCarryTheirTitleLocationLinkAndCalendar) {
  // One day of the window holds just the first weekly occurrence: the floating event is on the
  // 5th, and the straddling one has ended on the 1st.
  const Json got = ask({{"op", "events"}, {"from", "2026-03-02T00:00:00Z"}, {"to", "2026-03-03T00:00:00Z"}});
  // A fatal check, since the next line reads element 0.
  ASSERT_EQ(got["events"].size(), 1U);
  EXPECT_EQ(got["events"][0], Json::parse(R"({"id":"ny-weekly","title":"New York","calendar":"e-cal",
    "start":"2026-03-02T14:00:00Z","end":"2026-03-02T15:00:00Z","allDay":false,
    "location":"Room 1","url":"https://example.org/m1"})"));
}

// Two lists hold a to-do with the same uid, "shared", so an identifier made of the uid alone could
// not tell them apart. The other to-dos cover the states that decide whether a reminder is listed.
class CalendarServiceRemindersTest : public CalendarServiceStoreTest {
 protected:
  void SetUp() override {
    lists.make("t-home", EntityType::reminder, {.title = "Home", .order = 0});
    lists.make("t-work", EntityType::reminder, {.title = "Work", .order = 1});
    lists.put("t-home", EntityType::reminder, calendarOf(
        todo("shared", "SUMMARY:home copy\r\n") +
        todo("zoned", "SUMMARY:zoned\r\nDUE;TZID=Custom/Minus3:20260315T120000\r\n") +
        todo("cancelled", "SUMMARY:cancelled\r\nSTATUS:CANCELLED\r\n") +
        todo("done-recently", "STATUS:COMPLETED\r\nCOMPLETED:20260310T120000Z\r\n") +
        todo("done-long-ago", "STATUS:COMPLETED\r\nCOMPLETED:20260101T000000Z\r\n") +
        todo("done-undated", "STATUS:COMPLETED\r\n"), customZone));
    lists.put("t-work", EntityType::reminder, calendarOf(todo("shared", "SUMMARY:work copy\r\n")));
  }
  // Keyed by identifier, so two reminders with the same one would collapse into a single entry and
  // the comparison of ids would notice. With the limit at 1 March, the to-do completed on 10 March
  // stays and the one from 1 January drops out.
  std::map<std::string, Json> listed() {
    std::map<std::string, Json> found;
    const Json got = ask({{"op", "reminders"}, {"completedSince", "2026-03-01T00:00:00Z"}});
    for (const Json& r : got["reminders"]) found[r["id"].get<std::string>()] = r;
    return found;
  }
};

TEST_F(CalendarServiceRemindersTest, OpenAndDoneSinceWithTheirDueMomentsAndSharedUidsToldApart) {
  // The copy in t-home, the list with the lower order, is expected under the plain uid; the copy
  // in t-work needs the qualified form.
  const std::string qualified = store::qualifiedTodoIdentifier("t-work", "shared");
  const auto found = listed();
  std::set<std::string> ids;
  for (const auto& [id, reminder] : found) ids.insert(id);
  // A cancelled to-do counts as open, and a completed one without a completion date is left out
  // because it cannot be placed after the limit.
  EXPECT_EQ(ids, (std::set<std::string>{"shared", qualified, "zoned", "cancelled", "done-recently"}));
  EXPECT_EQ(found.at("zoned")["due"], "2026-03-15T15:00:00Z");  // the list's own zone, three hours west
  EXPECT_EQ(found.at("shared")["title"], "home copy");
  EXPECT_EQ(found.at(qualified)["title"], "work copy");

  // Each identifier reaches its own to-do.
  EXPECT_EQ(ask({{"op", "complete"}, {"id", qualified}, {"done", true}})["title"], "work copy");
  // Both lists are read, since completing the wrong copy would return a plausible reply and show
  // only in the stored text.
  EXPECT_NE(lists.text("t-work", EntityType::reminder, "shared").find("STATUS:COMPLETED"), std::string::npos);
  EXPECT_EQ(lists.text("t-home", EntityType::reminder, "shared").find("STATUS:COMPLETED"), std::string::npos);
  EXPECT_EQ(ask({{"op", "update"}, {"id", "shared"}, {"title", "home copy, renamed"}})["ok"], true);
  // iCalendar text escapes a comma with a backslash, so the stored title differs from the one
  // sent.
  EXPECT_NE(lists.text("t-home", EntityType::reminder, "shared").find("SUMMARY:home copy\\, renamed"), std::string::npos);
}

TEST_F(CalendarServiceRemindersTest, AChangeKeepsEverythingTheBridgeDoesNotKnow) {
  // No zone is passed here: the list already has Custom/Minus3 from SetUp.
  lists.put("t-home", EntityType::reminder, calendarOf(todo("keep",
      "SUMMARY:Keep me\r\nDUE;TZID=Custom/Minus3:20260315T120000\r\nX-HALVIK-UNKNOWN;X-PARAM=kept:some value\r\n"
      "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:at due\r\nTRIGGER;VALUE=DATE-TIME:20260315T150000Z\r\n"
      "X-ALARM-EXTRA:alarm x-prop\r\nEND:VALARM\r\n"
      "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:relative\r\nTRIGGER;RELATED=END:-PT15M\r\nEND:VALARM\r\n")));
  // Reads the item anew at each call, so it sees the state after the latest change.
  const auto has = [&](const std::string& needle) {
    return lists.text("t-home", EntityType::reminder, "keep").find(needle) != std::string::npos;
  };
  // Changing the title alone must leave the due line exactly as written, zone name included; the
  // later steps build on this one.
  ASSERT_EQ(ask({{"op", "update"}, {"id", "keep"}, {"title", "Kept"}})["ok"], true);
  for (const char* needle : {"SUMMARY:Kept", "DUE;TZID=Custom/Minus3:20260315T120000", "X-HALVIK-UNKNOWN;X-PARAM=kept:some value",
                             "X-ALARM-EXTRA:alarm x-prop", "TRIGGER;RELATED=END:-PT15M"}) {
    EXPECT_TRUE(has(needle)) << needle;
  }
  // 12:00 three hours west is 16:00 in Berlin: the new day keeps that, and the alarm at the
  // old due moves with it (as a new alarm, as in the files' store).
  EXPECT_EQ(ask({{"op", "update"}, {"id", "keep"}, {"due", "2026-03-20"}})["due"], "2026-03-20T15:00:00Z");
  // The new due is written as local time without a zone, 16:00 in Berlin, while the alarm has the
  // same moment in UTC, 15:00Z. The relative alarm needs no change, because it follows the due by
  // itself.
  for (const char* needle : {"DUE:20260320T160000", "TRIGGER;VALUE=DATE-TIME:20260320T150000Z",
                             "TRIGGER;RELATED=END:-PT15M", "X-HALVIK-UNKNOWN;X-PARAM=kept:some value"}) {
    EXPECT_TRUE(has(needle)) << needle;
  }
  // Only the old alarm had this moment with a Z, so finding it would mean the alarm was copied and
  // not moved.
  EXPECT_FALSE(has("20260315T150000Z"));
}

// Another client changes the to-do between the bridge's reading and its saving.
TEST_F(CalendarServiceRemindersTest, AChangeMadeMeanwhileByAnotherClientIsKeptOrTheSaveRefused) {
  lists.put("t-home", EntityType::reminder,
            calendarOf(todo("raced", "SUMMARY:Before\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:a\r\n"
                                     "TRIGGER;VALUE=DATE-TIME:20260315T150000Z\r\nEND:VALARM\r\n")));
  // Reads through the store, so the result stands for what a bridge knew before the other client
  // stepped in.
  const auto readRaced = [&] { return std::get<bridge::Reminder>(*store.calendarItemWithIdentifier("raced")); };

  bridge::Reminder reminder = readRaced();
  // Only year, month and day are set, so the due is stored as a date without a time.
  reminder.due = bridge::DueComponents{2026, 3, 20, {}, {}, {}};
  // The alarm is the same as before; only the title and X-OTHER differ. The bridge changed
  // neither, so its due can be added to the newer text.
  lists.replace("t-home", EntityType::reminder, todo("raced", "SUMMARY:Renamed meanwhile\r\nX-OTHER:kept\r\n"
                                                              "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:a\r\n"
                                                              "TRIGGER;VALUE=DATE-TIME:20260315T150000Z\r\nEND:VALARM\r\n"));
  ASSERT_TRUE(store.saveReminder(reminder));
  EXPECT_EQ(reminder.title, "Renamed meanwhile");  // what was stored comes back
  for (const char* needle : {"SUMMARY:Renamed meanwhile", "X-OTHER:kept", "DUE;VALUE=DATE:20260320"}) {
    EXPECT_NE(lists.text("t-home", EntityType::reminder, "raced").find(needle), std::string::npos) << needle;
  }

  // Removing the alarm no longer means anything once the other client changed the alarms.
  reminder = readRaced();
  reminder.alarms.clear();
  // The other client swaps the alarm at a fixed moment for a relative one, so the alarm that the
  // bridge wants to clear is no longer there.
  const std::string otherAlarms = todo("raced", "SUMMARY:Renamed meanwhile\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
                                                "DESCRIPTION:b\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\n");
  lists.replace("t-home", EntityType::reminder, otherAlarms);
  // Taken from the service after the replacement, because the service may write the text
  // differently from how it was given.
  const std::string before = lists.text("t-home", EntityType::reminder, "raced");
  EXPECT_FALSE(store.saveReminder(reminder));
  EXPECT_EQ(lists.text("t-home", EntityType::reminder, "raced"), before);

  // A fresh reading is needed, since the copy from the refused save still carries its cleared
  // alarms.
  reminder = readRaced();
  reminder.completed = true;
  lists.remove("t-home", EntityType::reminder, "raced");
  EXPECT_FALSE(store.saveReminder(reminder));
  // text() gives an empty string for a missing item, so this shows that the save did not create it
  // again.
  EXPECT_EQ(lists.text("t-home", EntityType::reminder, "raced"), "");
}

TEST_F(CalendarServiceRemindersTest, ReadOnlyListsRefuseEveryChange) {
  TemporaryFolder folder;
  const std::string file = folder / "read-only.ics";
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // read and before the service opens it.
  std::ofstream(file) << calendarOf(todo("fixed", "SUMMARY:Fixed\r\n"));
  const std::string before = readFile(file);
  lists.make("t-read-only", EntityType::reminder, {.title = "Read only", .order = 2, .readOnlyFile = file});
  // Shows that the list is open and readable first, so the refusals below are about writing and
  // not about a list that failed to load.
  EXPECT_EQ(listed().at("fixed")["list"], "t-read-only");
  EXPECT_EQ(ask({{"op", "complete"}, {"id", "fixed"}, {"done", true}}),
            errorOf("failed", "Reminders did not take the change"));
  EXPECT_EQ(ask({{"op", "update"}, {"id", "fixed"}, {"title", "Changed"}}),
            errorOf("failed", "Reminders did not take the change"));
  EXPECT_EQ(ask({{"op", "add"}, {"title", "New"}, {"list", "t-read-only"}}),
            errorOf("failed", "Reminders did not take the new reminder"));
  // The file must be unchanged to the byte, and below, the service must not hold the new title in
  // memory either.
  EXPECT_EQ(readFile(file), before);
  EXPECT_EQ(lists.text("t-read-only", EntityType::reminder, "fixed").find("Changed"), std::string::npos);
}

// Two bridges that each take their time between reading the to-do again and writing it
// (their clocks are slow to answer): without turns, the second would write over the first.
TEST_F(CalendarServiceRemindersTest, TwoBridgesChangingOneToDoTakeTurns) {
  // The pause widens the time between reading and writing to 100 ms, so overlapping changes would
  // collide reliably and not by luck.
  const auto slowClock = [] {
    std::this_thread::sleep_for(100ms);
    return store::CalendarServiceStore::systemNow();
  };
  store::CalendarServiceStore first([] { return privateService(); }, slowClock);
  store::CalendarServiceStore second([] { return privateService(); }, slowClock);
  // One bridge changes the title and the other clears the due. The two touch different fields, so
  // both must survive whichever goes first.
  std::thread renaming([&] { answer(first, {{"v", 1}, {"op", "update"}, {"id", "zoned"}, {"title", "Renamed"}}); });
  answer(second, {{"v", 1}, {"op", "update"}, {"id", "zoned"}, {"due", nullptr}});
  // Both changes have to be finished before the to-do is read.
  renaming.join();
  EXPECT_EQ(listed().at("zoned")["title"], "Renamed");
  EXPECT_EQ(listed().at("zoned")["due"], nullptr);
}

TEST_F(CalendarServiceRemindersTest, ABridgeWaitsForTheOneChangingAndThenGivesUp) {
  // The usual clock is passed only to reach the last argument, the 20 ms this store waits for its
  // turn.
  store::CalendarServiceStore waiting([] { return privateService(); }, store::CalendarServiceStore::systemNow, 20ms);
  const Json request{{"v", 1}, {"op", "complete"}, {"id", "shared"}, {"done", true}};
  {
    // Holds the lock that a changing bridge takes, without waiting for it. The inner block ends
    // its life, so the lock is free again for the last request.
    const auto held = store::FolderLock::acquire(*store::changeLockFolder(), 0ms);
    // If the lock were not held, the request below would not be refused for the reason under test.
    ASSERT_TRUE(held);
    EXPECT_EQ(answer(waiting, request), errorOf("failed", "Reminders did not take the change"));
    EXPECT_EQ(lists.text("t-home", EntityType::reminder, "shared").find("STATUS:COMPLETED"), std::string::npos);
  }
  // The same store succeeds once the lock is free, so giving up leaves nothing behind that blocks
  // later changes.
  EXPECT_EQ(answer(waiting, request)["ok"], true);
}

}  // namespace
}  // namespace halvik::testing
