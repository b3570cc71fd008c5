// SPDX-License-Identifier: MIT
#include <future>

#include <gtest/gtest.h>

#include "bridge/bridge_harness.h"
#include "bridge/moments.h"
#include "ical_fixture.h"
#include "store/vdir/vdir.h"

namespace halvik::testing {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using bridge::EntityType;
namespace fs = std::filesystem;

// Runs the vdir store over small iCalendar files that each test writes into a temporary folder,
// mostly through JSON requests as a client would send them, and directly where a test needs the
// callbacks or the raw result. The clock stands at noon UTC on 15 December 2026 and the fixture
// names Berlin as the local zone, so expected answers can be written out as exact UTC strings. The
// tests go from folder permissions and list metadata to which files count as items, then to zones,
// recurrences and the limits on an answer.
bridge::Moment fixedNow() { return sys_days(2026y / 12 / 15) + 12h; }

// The order of the members matters: they are built from top to bottom, and the store takes its
// root from the folder, so the folder must be declared before it. One store serves all requests of
// a test, so a file changed between two requests also tests that the store notices.
class IcalStoreTest : public ::testing::Test {
 protected:
  // The version and operation are written last and replace any that the caller put in the fields.
  Json ask(const std::string& op, Json fields = Json::object()) {
    fields["v"] = 1;
    fields["op"] = op;
    return answer(store, fields, bridge::Timeouts{5s, 5s}, zones);
  }
  // Returns a copy of the array. Looping straight over a member of the temporary answer would
  // leave the loop with a reference into an answer already destroyed; the tests below loop over
  // this call directly.
  Json events(const std::string& from, const std::string& to) {
    return ask("events", {{"from", from}, {"to", to}})["events"];
  }
  InTimeZone zone{"Europe/Berlin"};
  store::IcalTimeZones zones;
  IcalFolder folder;
  store::IcalStore store{store::StoreRoot{folder.root()}, fixedNow};
};

// The owner's search bit alone decides between some words: 0300 is write-only but 0200 is denied,
// and 0700 is full but 0600 is denied. Without write, read is enough for restricted, with the
// search bit (0500) or without it (0400).
TEST_F(IcalStoreTest, AccessWordsComeFromTheFolders) {
  // Every combination of the owner's bits against the rule: read, write and search is full;
  // write and search only is write-only; read without write is restricted; else denied.
  const std::pair<mode_t, const char*> table[] = {
      {0700, "full"},       {0300, "write-only"}, {0500, "restricted"}, {0400, "restricted"},
      {0600, "denied"},     {0200, "denied"},     {0100, "denied"},     {0, "denied"}};
  for (const auto& [mode, word] : table) {
    SCOPED_TRACE(::testing::Message() << std::oct << mode << " " << word);
    chmod(folder.reminders().c_str(), mode);
    EXPECT_EQ(ask("status")["reminders"], word);
  }
  // The last row leaves mode 0, under which an ordinary user could not delete the list inside, so
  // the folder gets its access back before the test goes on.
  chmod(folder.reminders().c_str(), 0700);
  fs::remove_all(folder.calendars());
  EXPECT_EQ(ask("status")["calendars"], "not-determined");
  // With the folder gone, its path is free for a plain file. Nothing there means the user has not
  // decided yet; something there that is not a folder means denied.
  folder.write(folder.calendars(), "not a folder");
  EXPECT_EQ(ask("status")["calendars"], "denied");
}

// The root lies one level below a folder that was just removed, so the request has to create every
// missing parent too. Only the reminders side may appear: calendars must still be undecided after
// both the request and the add. The second half asks for a folder that exists without write
// permission, whose mode must stay 0500 instead of being widened.
TEST_F(IcalStoreTest, RequestGivesANewUserAFolderAndChangesNothingElse) {
  IcalFolder fresh;
  fs::remove_all(fresh.root());
  store::IcalStore empty{store::StoreRoot{fresh.root() + "/deeper"}, fixedNow};
  EXPECT_EQ(answer(empty, {{"v", 1}, {"op", "request"}, {"service", "reminders"}})["status"], "full");
  EXPECT_EQ(permissionsOf(fresh.root() + "/deeper/reminders"), 0700U);
  // No list is named or written by the test, so the add succeeds only if the request left a list
  // that can take it.
  const Json added = answer(empty, {{"v", 1}, {"op", "add"}, {"title", "First"}});
  EXPECT_EQ(added["ok"], true);
  EXPECT_EQ(answer(empty, {{"v", 1}, {"op", "status"}})["calendars"], "not-determined");

  chmod(folder.calendars().c_str(), 0500);
  EXPECT_EQ(ask("request", {{"service", "calendars"}})["status"], "restricted");
  EXPECT_EQ(permissionsOf(folder.calendars()), 0500U);
}

// The list a request makes is a stand-in until the user brings lists of their own, as
// vdirsyncer does (with a title and a colour, never an order): the first of those takes the
// default, unless the user orders the made one first again.
TEST_F(IcalStoreTest, TheListARequestMakesLeavesTheDefaultToAListAddedLater) {
  IcalFolder fresh;
  fs::remove_all(fresh.reminders());
  store::IcalStore later{store::StoreRoot{fresh.root()}, fixedNow};
  const auto lists = [&] { return answer(later, {{"v", 1}, {"op", "lists"}})["lists"]; };
  answer(later, {{"v", 1}, {"op", "request"}, {"service", "reminders"}});
  EXPECT_EQ(lists(), Json::parse(R"([{"id":"reminders","title":"Reminders","default":true}])"));
  fresh.write(fresh.reminders() + "/tasks/displayname", "Tasks");
  fresh.write(fresh.reminders() + "/tasks/color", "#3366ccff");
  // By name alone "reminders" would come before "tasks", so this order shows that the made list
  // gives way. The colour loses its last two digits, the alpha: #3366ccff becomes #3366cc.
  EXPECT_EQ(lists(), Json::parse(R"([{"id":"tasks","title":"Tasks","color":"#3366cc","default":true},
                                     {"id":"reminders","title":"Reminders"}])"));
  fresh.write(fresh.reminders() + "/reminders/order", "1");
  EXPECT_EQ(lists()[0]["id"], "reminders");
  EXPECT_EQ(lists()[0]["default"], true);
}

// Orders 1 and 2 put home before b-errands; a-later and c-no-number have no usable order and
// follow by name; an infinite order puts 0-last behind even those, though its name sorts first.
// The title is trimmed, colours are put in lower case without alpha, and "red" gives no colour at
// all. The hidden folder and the stray file are not lists, and the first list is the default.
TEST_F(IcalStoreTest, CollectionsFollowOrderThenNameWithTheirMetadata) {
  folder.write(folder.reminders() + "/home/displayname", "  Home list \n");
  folder.write(folder.reminders() + "/home/color", "#FF8000\n");
  folder.write(folder.reminders() + "/b-errands/order", "2");
  folder.write(folder.reminders() + "/b-errands/color", "#00ff0080");
  folder.write(folder.reminders() + "/a-later/color", "red");
  folder.write(folder.reminders() + "/home/order", "1");
  folder.write(folder.reminders() + "/0-last/order", "inf");
  folder.write(folder.reminders() + "/c-no-number/order", "nan");  // as if it had none
  fs::create_directories(folder.reminders() + "/.hidden");
  folder.write(folder.reminders() + "/stray.ics", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
  EXPECT_EQ(ask("lists")["lists"], Json::parse(R"([
    {"id":"home","title":"Home list","color":"#ff8000","default":true},
    {"id":"b-errands","title":"b-errands","color":"#00ff00"},
    {"id":"a-later","title":"a-later"},
    {"id":"c-no-number","title":"c-no-number"},
    {"id":"0-last","title":"0-last"}])"));
}

// No store without an absolute place for it: a relative one would follow the folder the
// bridge was started in, and an unset HOME would put it at the top of the file system.
TEST(StoreRoot, NeedsAnAbsoluteDataHomeOrHome) {
  // A null variable is unset, which is a different case from an empty one. An empty root is the
  // expected result when neither variable holds an absolute path.
  struct Case {
    const char* name;
    const char* dataHome;
    const char* home;
    std::string root;
  } cases[] = {
      {"data home", "/data", "/home/u", "/data/halvik"},
      {"home", nullptr, "/home/u", "/home/u/.local/share/halvik"},
      {"a relative data home falls back to home", "data", "/home/u", "/home/u/.local/share/halvik"},
      {"relative home", nullptr, "home/u", ""},
      {"empty home", "", "", ""},
      {"no home", nullptr, nullptr, ""},
  };
  const auto set = [](const char* name, const char* value) {
    if (value != nullptr) setenv(name, value, 1);
    else unsetenv(name);
  };
  // The values are copied into strings before the first change, since a later setenv may
  // invalidate the pointers getenv returned. They are put back at the end because the environment
  // belongs to the whole test process.
  const std::string dataHome = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
  const std::string home = getenv("HOME") ? getenv("HOME") : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set("XDG_DATA_HOME", c.dataHome);
    set("HOME", c.home);
    const store::StoreRoot root = store::StoreRoot::fromEnvironment();
    EXPECT_EQ(root.path, c.root);
    // Joining a kind to an empty root must not give a path such as "/reminders", so the kind
    // folder has to be empty as well.
    if (c.root.empty()) {
      EXPECT_EQ(root.kindFolder(EntityType::reminder), "");
    }
  }
  set("XDG_DATA_HOME", dataHome.empty() ? nullptr : dataHome.c_str());
  set("HOME", home.empty() ? nullptr : home.c_str());
}

// The account is the name of the folder above the collection once links are resolved. "team" is
// itself a link, so its account is work-account, while "work" lies in the store and has none;
// "team" sorts first, hence the indexes. In the second half the whole reminders folder is the
// link, and the account is the target's own name, personal.
TEST_F(IcalStoreTest, TheAccountIsTheFolderThatReallyHoldsTheCollection) {
  IcalFolder sync;  // stands for vdirsyncer's storage: one folder per account
  fs::create_directories(sync.root() + "/work-account/team");
  fs::create_directory_symlink(sync.root() + "/work-account/team", folder.calendars() + "/team");
  const Json calendars = ask("lists")["calendars"];
  ASSERT_EQ(calendars.size(), 2U);
  EXPECT_EQ(calendars[0]["account"], "work-account");
  EXPECT_FALSE(calendars[1].contains("account"));

  // The real folder has to go first, since a link cannot be created over an existing path.
  fs::remove_all(folder.reminders());
  fs::create_directories(sync.root() + "/personal/todo");
  fs::create_directory_symlink(sync.root() + "/personal", folder.reminders());
  EXPECT_EQ(ask("lists")["lists"][0]["account"], "personal");
}

TEST_F(IcalStoreTest, OnlyParsableIcsFilesAreItems) {
  const std::string good = "BEGIN:VTODO\r\nUID:good\r\nSUMMARY:Good\r\nEND:VTODO\r\n";
  folder.todo("good.ics", good);
  folder.todo("good.ics.tmp", good);
  folder.todo(".hidden.ics", good);
  folder.todo("noextension", good);
  const std::string broken = "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:x\r\n";
  // Written without the wrapper, which would add the closing line and so change what is broken
  // about the file.
  const std::string brokenPath = folder.write(folder.reminders() + "/home/broken.ics", broken);
  folder.write(folder.reminders() + "/home/empty.ics", "");
  // The length is given because the bytes start with a zero, where a plain C string would end,
  // leaving a second empty file.
  folder.write(folder.reminders() + "/home/binary.ics", std::string("\0\1\2\xFF", 4));
  folder.todo("journal.ics", "BEGIN:VJOURNAL\r\nUID:j\r\nEND:VJOURNAL\r\n");
  folder.todo("bad-bytes.ics", "BEGIN:VTODO\r\nUID:bytes\r\nSUMMARY:caf\xE9 ok\r\nEND:VTODO\r\n");
  const Json reminders = ask("reminders")["reminders"];
  ASSERT_EQ(reminders.size(), 2U);
  // The byte E9 is not valid UTF-8 on its own. It comes back as the replacement character U+FFFD
  // (EF BF BD), and the reminder is kept rather than dropped.
  EXPECT_EQ(reminders[0]["title"], "caf\xEF\xBF\xBD ok");
  EXPECT_EQ(reminders[1]["id"], "good");
  EXPECT_EQ(readFile(brokenPath), broken);
}

// The searches of one request share one reading of the files; the next request reads again.
TEST_F(IcalStoreTest, OpenAndCompletedRemindersComeFromOneReading) {
  folder.todo("open.ics", "BEGIN:VTODO\r\nUID:open\r\nSUMMARY:Open\r\nEND:VTODO\r\n");
  const std::string done = folder.todo(
      "done.ics", "BEGIN:VTODO\r\nUID:done\r\nSTATUS:COMPLETED\r\nCOMPLETED:20261201T100000Z\r\nEND:VTODO\r\n");
  const auto idsOf = [](std::optional<std::vector<bridge::Reminder>> found) {
    std::vector<std::string> ids;
    for (const bridge::Reminder& r : found.value_or(std::vector<bridge::Reminder>{})) ids.push_back(r.identifier);
    return ids;
  };
  const auto search = [&](bool completed) {
    // The promise is shared so that the callback can be copied, which a promise itself does not
    // allow, and so that it stays alive for as long as a copy of the callback does. The get below
    // waits without a limit, so a search that never calls back would hang the test.
    auto ids = std::make_shared<std::promise<std::vector<std::string>>>();
    auto found = [ids, idsOf](std::optional<std::vector<bridge::Reminder>> reminders) {
      ids->set_value(idsOf(reminders));
    };
    if (completed) store.fetchCompletedReminders(sys_days(2026y / 1 / 1), std::nullopt, found);
    else store.fetchIncompleteReminders(std::nullopt, found);
    return ids->get_future().get();
  };
  using Ids = std::vector<std::string>;
  // The first search reads both files. The completed one therefore still finds "done" after its
  // file is removed, and that pair uses the reading up; asking for completed reminders a second
  // time starts a new reading, which no longer has the file.
  EXPECT_EQ(search(false), Ids{"open"});
  fs::remove(done);
  EXPECT_EQ(search(true), Ids{"done"});  // read with the open ones, before it went
  EXPECT_EQ(search(true), Ids{});
}

// A search gives no more than an answer shows, and the answer is the same as if it gave all.
TEST_F(IcalStoreTest, ASearchGivesTheFirstRemindersAnAnswerShows) {
  // 520 open reminders exceed the 500 an answer shows. The numbers are padded to three digits so
  // that order by name is also order by number, o000 to o519.
  char name[16];
  for (int i = 0; i < 520; ++i) {
    std::snprintf(name, sizeof name, "o%03d", i);
    folder.todo(std::string(name) + ".ics", "BEGIN:VTODO\r\nUID:" + std::string(name) + "\r\nEND:VTODO\r\n");
  }
  folder.todo("zz-done.ics",
              "BEGIN:VTODO\r\nUID:done\r\nSTATUS:COMPLETED\r\nCOMPLETED:20261201T100000Z\r\nEND:VTODO\r\n");
  std::promise<std::size_t> count;
  store.fetchIncompleteReminders(std::nullopt, [&](std::optional<std::vector<bridge::Reminder>> found) {
    count.set_value(found ? found->size() : 0);
  });
  EXPECT_EQ(count.get_future().get(), 500U);
  // Asking for completed reminders as well adds a candidate, but the open ones already fill the
  // answer, so it must hold exactly o000 to o499 and not the done one.
  const Json reminders = ask("reminders", {{"completedSince", "2026-01-01T00:00:00Z"}})["reminders"];
  ASSERT_EQ(reminders.size(), 500U);
  for (int i = 0; i < 500; ++i) {
    std::snprintf(name, sizeof name, "o%03d", i);
    ASSERT_EQ(reminders[static_cast<std::size_t>(i)]["id"], name);
  }
}

// Berlin and London are both on summer time in July. 09:00 in London is 08:00 UTC, 15:00 without a
// zone is Berlin time and so 13:00 UTC, 18:00 in the embedded zone at +03:00 is 15:00 UTC, and
// 12:00 UTC plus 90 minutes ends at 13:30. The list is compared in order, so it also checks that
// events come sorted by start.
TEST_F(IcalStoreTest, TimedEventsResolveTheirZones) {
  folder.event("zones.ics",
               "BEGIN:VEVENT\r\nUID:london\r\nSUMMARY:London\r\n"
               "DTSTART;TZID=Europe/London:20260701T090000\r\nDTEND;TZID=Europe/London:20260701T100000\r\nEND:VEVENT\r\n"
               "BEGIN:VEVENT\r\nUID:utc\r\nDTSTART:20260701T120000Z\r\nDURATION:PT90M\r\nEND:VEVENT\r\n"
               "BEGIN:VEVENT\r\nUID:floating\r\nDTSTART:20260701T150000\r\nEND:VEVENT\r\n"
               "BEGIN:VTIMEZONE\r\nTZID:Custom Zone\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
               "TZOFFSETFROM:+0300\r\nTZOFFSETTO:+0300\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
               "BEGIN:VEVENT\r\nUID:embedded\r\nDTSTART;TZID=Custom Zone:20260701T180000\r\n"
               "DTEND;TZID=Custom Zone:20260701T190000\r\nEND:VEVENT\r\n"
               "BEGIN:VEVENT\r\nUID:unknown\r\nDTSTART;TZID=Nowhere/Special:20260701T200000\r\n"
               "DTEND;TZID=Nowhere/Special:20260701T210000\r\nEND:VEVENT\r\n");
  const Json got = events("2026-07-01T00:00:00Z", "2026-07-02T00:00:00Z");
  std::vector<std::string> spans;
  for (const Json& e : got) spans.push_back(e["id"].get<std::string>() + " " + e["start"].get<std::string>() + " " + e["end"].get<std::string>());
  EXPECT_EQ(spans, (std::vector<std::string>{
                       "london 2026-07-01T08:00:00Z 2026-07-01T09:00:00Z",
                       "utc 2026-07-01T12:00:00Z 2026-07-01T13:30:00Z",
                       "floating 2026-07-01T13:00:00Z 2026-07-01T13:00:00Z",  // local time
                       "embedded 2026-07-01T15:00:00Z 2026-07-01T16:00:00Z",
                       "unknown 2026-07-01T18:00:00Z 2026-07-01T19:00:00Z",  // read as local
                   }));
}

// Berlin is an hour ahead of UTC in November, so each day starts at 23:00 UTC on the day before.
// An end date is exclusive: 22 to 24 November covers two days and ends at 23:00 UTC on the 23rd.
// Two days from the 26th end where the 28th begins, at 23:00 UTC on the 27th.
TEST_F(IcalStoreTest, AllDayEventsSpanTheirDaysInTheUsersZone) {
  folder.event("days.ics",
               "BEGIN:VEVENT\r\nUID:two-days\r\nDTSTART;VALUE=DATE:20261122\r\nDTEND;VALUE=DATE:20261124\r\nEND:VEVENT\r\n"
               "BEGIN:VEVENT\r\nUID:no-end\r\nDTSTART;VALUE=DATE:20261125\r\nEND:VEVENT\r\n"
               "BEGIN:VEVENT\r\nUID:duration\r\nDTSTART;VALUE=DATE:20261126\r\nDURATION:P2D\r\nEND:VEVENT\r\n");
  const Json got = events("2026-11-20T00:00:00Z", "2026-11-30T00:00:00Z");
  ASSERT_EQ(got.size(), 3U);
  // Comparing the whole object also checks that no other field is present and that a missing
  // summary is answered as an empty title.
  EXPECT_EQ(got[0], (Json{{"id", "two-days"}, {"title", ""}, {"calendar", "work"}, {"allDay", true},
                          {"start", "2026-11-21T23:00:00Z"}, {"end", "2026-11-23T23:00:00Z"}}));
  EXPECT_EQ(got[1]["end"], "2026-11-25T23:00:00Z");
  EXPECT_EQ(got[2]["end"], "2026-11-27T23:00:00Z");
}

// The rule names 2, 9, 16, 23 and 30 November and 7 December. The 9th is excluded, the 16th is
// replaced by its override on the 17th, and the extra date adds the 5th at 14:00 Berlin time. The
// range ends at midnight UTC as the 30th begins, so the 08:30 occurrence that day falls outside.
TEST_F(IcalStoreTest, RecurrencesExpandWithExceptionsAndOverrides) {
  folder.event("weekly.ics",
               "BEGIN:VEVENT\r\nUID:standup\r\nSUMMARY:Standup\r\n"
               "DTSTART;TZID=Europe/Berlin:20261102T093000\r\nDTEND;TZID=Europe/Berlin:20261102T094500\r\n"
               "RRULE:FREQ=WEEKLY;COUNT=6\r\nEXDATE;TZID=Europe/Berlin:20261109T093000\r\n"
               "RDATE;TZID=Europe/Berlin:20261105T140000\r\nEND:VEVENT\r\n"
               "BEGIN:VEVENT\r\nUID:standup\r\nSUMMARY:Standup moved\r\n"
               "RECURRENCE-ID;TZID=Europe/Berlin:20261116T093000\r\n"
               "DTSTART;TZID=Europe/Berlin:20261117T110000\r\nDTEND;TZID=Europe/Berlin:20261117T111500\r\nEND:VEVENT\r\n");
  const Json got = events("2026-11-01T00:00:00Z", "2026-11-30T00:00:00Z");
  std::vector<std::string> starts;
  for (const Json& e : got) starts.push_back(e["start"].get<std::string>() + " " + e["title"].get<std::string>());
  EXPECT_EQ(starts, (std::vector<std::string>{
                        "2026-11-02T08:30:00Z Standup", "2026-11-05T13:00:00Z Standup",
                        "2026-11-17T10:00:00Z Standup moved", "2026-11-23T08:30:00Z Standup"}));
}

// However many events the files hold, the store gives only those that can reach an answer:
// the earliest by start across the store, equal starts in the order of the files, each
// file's in its own order.
TEST_F(IcalStoreTest, EventsAreTheEarliestAnAnswerHoldsAcrossAllFiles) {
  // Each file gives 400 events one second apart, and the three share the same starts, so ties
  // occur at every second. The early event sits in a file that sorts after them, and must still
  // come first.
  for (const char* name : {"a", "b", "c"}) {
    folder.event(std::string(name) + ".ics", std::string("BEGIN:VEVENT\r\nUID:") + name +
                                                 "\r\nDTSTART:20261102T100000Z\r\nRRULE:FREQ=SECONDLY;COUNT=400\r\nEND:VEVENT\r\n");
  }
  folder.event("early.ics", "BEGIN:VEVENT\r\nUID:early\r\nDTSTART:20261101T080000Z\r\nEND:VEVENT\r\n");
  folder.event("late.ics", "BEGIN:VEVENT\r\nUID:late\r\nDTSTART:20261120T080000Z\r\nEND:VEVENT\r\n");
  const bridge::Moment from(sys_days(2026y / 11 / 1)), to(sys_days(2026y / 12 / 1));
  EXPECT_EQ(store.events(from, to, std::nullopt).size(), bridge::maxItems);

  std::vector<std::string> expected{"early 2026-11-01T08:00:00Z"};
  for (int second = 0; expected.size() < bridge::maxItems; ++second) {
    for (const char* name : {"a", "b", "c"}) {
      // Checked for each file too, because the limit can be reached partway through a second,
      // after "a" but before "c".
      if (expected.size() < bridge::maxItems) {
        expected.push_back(std::string(name) + " " + bridge::isoOut(bridge::Moment(sys_days(2026y / 11 / 2) + 10h + seconds(second))));
      }
    }
  }
  std::vector<std::string> got;
  for (const Json& e : events("2026-11-01T00:00:00Z", "2026-12-01T00:00:00Z")) {
    got.push_back(e["id"].get<std::string>() + " " + e["start"].get<std::string>());
  }
  EXPECT_EQ(got, expected);
}

// The reader's arithmetic goes on past 2582, where libical's iterator stops; a rule only
// libical expands ends there, and the rest of its file is answered all the same.
TEST_F(IcalStoreTest, RecurrencesGoOnPastTheYear2582) {
  // An all-day birthday on 4 July starts at 22:00 UTC on the 3rd, which shows that Berlin's summer
  // time is still applied in the year 2600.
  folder.event("birthday.ics", "BEGIN:VEVENT\r\nUID:birthday\r\nDTSTART;VALUE=DATE:20200704\r\nRRULE:FREQ=YEARLY\r\nEND:VEVENT\r\n");
  // The single event shares a file with the week-number rule, so it would be lost if the end of
  // that rule's expansion dropped the whole file. It is listed after "once" because of its later
  // start, whatever the order of the files.
  folder.event("weeks.ics",
               "BEGIN:VEVENT\r\nUID:week-two\r\nDTSTART:20260105T090000Z\r\nRRULE:FREQ=YEARLY;BYWEEKNO=2;BYDAY=MO\r\nEND:VEVENT\r\n"
               "BEGIN:VEVENT\r\nUID:beside\r\nDTSTART:26000706T100000Z\r\nEND:VEVENT\r\n");
  folder.event("once.ics", "BEGIN:VEVENT\r\nUID:once\r\nDTSTART:26000705T100000Z\r\nEND:VEVENT\r\n");
  std::vector<std::string> got;
  for (const Json& e : events("2600-07-01T00:00:00Z", "2600-07-31T00:00:00Z")) {
    got.push_back(e["id"].get<std::string>() + " " + e["start"].get<std::string>());
  }
  EXPECT_EQ(got, (std::vector<std::string>{"birthday 2600-07-03T22:00:00Z", "once 2600-07-05T10:00:00Z",
                                           "beside 2600-07-06T10:00:00Z"}));
  // Before 2582 the rule libical expands is answered as ever.
  EXPECT_EQ(events("2581-01-01T00:00:00Z", "2581-01-31T00:00:00Z")[0]["id"], "week-two");
}

}  // namespace
}  // namespace halvik::testing
