// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "bridge/bridge_harness.h"
#include "ical_fixture.h"

namespace halvik::testing {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

bridge::Moment fixedNow() { return sys_days(2026y / 12 / 15) + 12h; }

// Everything a round trip through a parser could lose: unknown components, X- properties and
// parameters, values the parser cannot read (in an alarm too), a time zone definition, folded lines.
const std::string keptAround =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
    "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
    "BEGIN:X-HALVIK-UNKNOWN\r\nX-WHATEVER:keep me\r\nEND:X-HALVIK-UNKNOWN\r\n";
const std::string milkBody =
    "BEGIN:VTODO\r\nUID:milk\r\nX-CUSTOM;X-PARAM=1:custom value\r\nSUMMARY:Buy milk\r\n"
    "PRIORITY:not-a-number\r\nDESCRIPTION:a long description that is folded over more than one\r\n"
    "  physical line\r\nDUE;TZID=Europe/Berlin:20261122T093000\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:at due\r\nTRIGGER;VALUE=DATE-TIME:20261122T083000Z\r\nEND:VALARM\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;RELATED=START:PT-2H\r\nEND:VALARM\r\n"  // unreadable
    "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:early\r\nTRIGGER;VALUE=DATE-TIME:20261122T070000Z\r\nEND:VALARM\r\n"
    "END:VTODO\r\n";

class IcalWritingTest : public ::testing::Test {
 protected:
  void SetUp() override { milkPath = folder.todo("milk.ics", keptAround + milkBody); }
  Json ask(const std::string& op, Json fields = Json::object()) {
    fields["v"] = 1;
    fields["op"] = op;
    store::IcalStore store{store::StoreRoot{folder.root()}, fixedNow};
    return answer(store, fields, bridge::Timeouts{5s, 5s}, zones);
  }
  static Json answerOf(store::IcalStore& store, Json fields) {
    fields["v"] = 1;
    fields["op"] = "complete";
    return answer(store, fields, bridge::Timeouts{5s, 5s});
  }
  std::string milk() { return readFile(milkPath); }
  static bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
  void expectNothingElseLost(const std::string& text) {
    for (const char* kept : {"X-CUSTOM;X-PARAM=1:custom value\r\n", "PRIORITY:not-a-number\r\n",
                             "DESCRIPTION:a long description that is folded over more than one\r\n  physical line\r\n",
                             "BEGIN:X-HALVIK-UNKNOWN\r\nX-WHATEVER:keep me\r\nEND:X-HALVIK-UNKNOWN\r\n",
                             "TZOFFSETTO:+0100\r\n", "TRIGGER:-PT15M\r\n",
                             "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;RELATED=START:PT-2H\r\nEND:VALARM\r\n"}) {
      EXPECT_TRUE(contains(text, kept)) << kept;
    }
    EXPECT_FALSE(contains(text, "X-LIC-ERROR"));
  }

  InTimeZone zone{"Europe/Berlin"};
  store::IcalTimeZones zones;
  IcalFolder folder;
  std::string milkPath;
};

TEST_F(IcalWritingTest, CompletingPatchesOnlyTheLinesItTouches) {
  EXPECT_EQ(ask("complete", {{"id", "milk"}, {"done", true}}),
            (Json{{"v", 1}, {"ok", true}, {"id", "milk"}, {"done", true}, {"title", "Buy milk"}}));
  const std::string done = milk();
  expectNothingElseLost(done);
  EXPECT_TRUE(contains(done, "STATUS:COMPLETED\r\n"));
  EXPECT_TRUE(contains(done, "COMPLETED:20261215T120000Z\r\n"));
  EXPECT_TRUE(contains(done, "SUMMARY:Buy milk\r\n"));

  // Completing again keeps the first completion date; the file is still saved.
  folder.write(milkPath, [&] {
    std::string t = done;
    t.replace(t.find("COMPLETED:20261215T120000Z"), 26, "COMPLETED:20261201T080000Z");
    return t;
  }());
  ask("complete", {{"id", "milk"}, {"done", true}});
  EXPECT_TRUE(contains(milk(), "COMPLETED:20261201T080000Z\r\n"));
  const Json listed = ask("reminders", {{"completedSince", "2026-11-01T00:00:00Z"}});
  EXPECT_EQ(listed["reminders"][0]["doneAt"], "2026-12-01T08:00:00Z");

  ask("complete", {{"id", "milk"}, {"done", false}});
  const std::string undone = milk();
  EXPECT_FALSE(contains(undone, "COMPLETED:"));
  EXPECT_TRUE(contains(undone, "STATUS:NEEDS-ACTION\r\n"));
  expectNothingElseLost(undone);
}

TEST_F(IcalWritingTest, UpdatingMovesTheDueAndItsAlarm) {
  const Json got = ask("update", {{"id", "milk"}, {"title", "Oat milk; two, please"}, {"due", "2026-12-01"}});
  EXPECT_EQ(got["due"], "2026-12-01T08:30:00Z");
  const std::string text = milk();
  expectNothingElseLost(text);
  EXPECT_TRUE(contains(text, "SUMMARY:Oat milk\\; two\\, please\r\n"));
  EXPECT_TRUE(contains(text, "DUE:20261201T093000\r\n"));  // the new due day keeps its time
  EXPECT_FALSE(contains(text, "20261122T083000Z"));
  EXPECT_TRUE(contains(text, "TRIGGER;VALUE=DATE-TIME:20261122T070000Z\r\n"));
  EXPECT_TRUE(contains(text, "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\n"
                             "TRIGGER;VALUE=DATE-TIME:20261201T083000Z\r\nEND:VALARM\r\n"));
  EXPECT_EQ(ask("reminders")["reminders"][0]["title"], "Oat milk; two, please");

  ask("update", {{"id", "milk"}, {"due", nullptr}});
  EXPECT_FALSE(contains(milk(), "DUE"));
  ask("update", {{"id", "milk"}, {"due", "2026-13-40"}});
  EXPECT_TRUE(contains(milk(), "DUE;VALUE=DATE:20270209\r\n"));  // carried into a real date
}

// Each row states 09:30 in Berlin on 2026-11-22 another way, with an alarm at that moment.
TEST_F(IcalWritingTest, ANewDueDayKeepsTheTimeOfDayAsTheUserSeesIt) {
  const std::string customZone =
      "BEGIN:VTIMEZONE\r\nTZID:Custom Zone\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
      "TZOFFSETFROM:+0300\r\nTZOFFSETTO:+0300\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
  const std::pair<std::string, std::string> table[] = {
      {"", "DUE:20261122T083000Z\r\n"},  // UTC, as todoman writes it
      {"", "DUE;TZID=America/New_York:20261122T033000\r\n"},
      {customZone, "DUE;TZID=Custom Zone:20261122T113000\r\n"},  // a zone only the file defines
  };
  int row = 0;
  for (const auto& [zone, due] : table) {
    SCOPED_TRACE(due);
    const std::string id = "row" + std::to_string(++row);
    const std::string path = folder.todo(
        id + ".ics", zone + "BEGIN:VTODO\r\nUID:" + id + "\r\nSUMMARY:Call\r\n" + due +
                         "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:at due\r\n"
                         "TRIGGER;VALUE=DATE-TIME:20261122T083000Z\r\nEND:VALARM\r\nEND:VTODO\r\n");
    EXPECT_EQ(ask("update", {{"id", id}, {"title", "Call Ann"}})["due"], "2026-11-22T08:30:00Z");
    std::string text = readFile(path);
    EXPECT_TRUE(contains(text, zone + "BEGIN:VTODO"));
    EXPECT_TRUE(contains(text, due));  // a change that leaves the due leaves its line

    EXPECT_EQ(ask("update", {{"id", id}, {"due", "2026-12-01"}})["due"], "2026-12-01T08:30:00Z");
    text = readFile(path);
    EXPECT_TRUE(contains(text, zone + "BEGIN:VTODO"));
    EXPECT_TRUE(contains(text, "DUE:20261201T093000\r\n"));
    EXPECT_FALSE(contains(text, "20261122T083000Z"));  // the alarm moved with the due
    EXPECT_TRUE(contains(text, "TRIGGER;VALUE=DATE-TIME:20261201T083000Z\r\n"));
  }
}

TEST_F(IcalWritingTest, AddingCreatesAPrivateFileNamedAfterItsUid) {
  const Json got = ask("add", {{"title", "Call Ann"}, {"due", "2026-11-22"}});
  ASSERT_EQ(got["ok"], true);
  const std::string path = folder.reminders() + "/home/" + got["id"].get<std::string>() + ".ics";
  EXPECT_EQ(permissionsOf(path), 0600U);
  const std::string text = readFile(path);
  EXPECT_TRUE(contains(text, "SUMMARY:Call Ann\r\n"));
  EXPECT_TRUE(contains(text, "DUE;VALUE=DATE:20261122\r\n"));
  EXPECT_TRUE(contains(text, "UID:" + got["id"].get<std::string>() + "\r\n"));
  EXPECT_EQ(ask("add", {{"title", "x"}, {"due", "99999-1-01"}}),
            errorOf("failed", "Reminders did not take the new reminder"));
}

// Another writer saves between our read and our save: our change goes into their version
// when it still means the same there, and otherwise nothing is written.
TEST_F(IcalWritingTest, AChangeMadeToAnOlderVersionNeverUndoesTheNewer) {
  const std::string theirTitle = IcalFolder::wrap("BEGIN:VTODO\r\nUID:milk\r\nSUMMARY:Their change\r\nEND:VTODO\r\n");
  const std::string theirAlarm = IcalFolder::wrap(
      "BEGIN:VTODO\r\nUID:milk\r\nSUMMARY:Buy milk\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
      "TRIGGER;VALUE=DATE-TIME:20261122T060000Z\r\nEND:VALARM\r\nEND:VTODO\r\n");
  const std::string otherTodo = IcalFolder::wrap("BEGIN:VTODO\r\nUID:bread\r\nEND:VTODO\r\n");
  struct Case {
    const char* name;
    std::optional<std::string> theirs;  // none: they deleted the file
    bool dropAnAlarm;                   // our change removes the last alarm, besides completing
    std::vector<std::string> expected;  // lines of the file after our save; empty: refused
  } cases[] = {
      {"their title, our completion", theirTitle, false,
       {"SUMMARY:Their change\r\n", "STATUS:COMPLETED\r\n"}},
      {"our alarms are no longer there", theirAlarm, true, {}},
      {"their alarms, our completion only", theirAlarm, false,
       {"TRIGGER;VALUE=DATE-TIME:20261122T060000Z\r\n", "STATUS:COMPLETED\r\n"}},
      {"the reminder left the file", otherTodo, false, {}},
      {"the file was deleted", std::nullopt, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.todo("milk.ics", keptAround + milkBody);
    store::IcalStore store{store::StoreRoot{folder.root()}, fixedNow};
    auto item = store.calendarItemWithIdentifier("milk");
    ASSERT_TRUE(item);
    auto reminder = std::get<bridge::Reminder>(*item);
    if (c.theirs) {
      folder.write(milkPath + ".new", *c.theirs);
      fs::rename(milkPath + ".new", milkPath);
    } else {
      fs::remove(milkPath);
    }
    reminder.completed = true;
    if (c.dropAnAlarm) reminder.alarms.pop_back();
    EXPECT_EQ(store.saveReminder(reminder), !c.expected.empty());
    if (!c.theirs) {
      EXPECT_FALSE(fs::exists(milkPath));
    } else if (c.expected.empty()) {
      EXPECT_EQ(milk(), *c.theirs);
    } else {
      for (const std::string& line : c.expected) EXPECT_TRUE(contains(milk(), line)) << line;
      EXPECT_EQ(reminder.title, std::optional<std::string>(c.theirs == theirTitle ? "Their change" : "Buy milk"));
    }
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder.reminders() + "/home")) names.push_back(e.path().filename());
    EXPECT_EQ(names, c.theirs ? std::vector<std::string>{"milk.ics"} : std::vector<std::string>{});
  }
}

// A save waits for the list folder's lock, which another bridge holds from its re-read to its
// rename; one that cannot get it in time takes nothing.
TEST_F(IcalWritingTest, ASaveWaitsForTheFoldersLock) {
  const int held = open((folder.reminders() + "/home").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  store::IcalStore store{store::StoreRoot{folder.root()}, fixedNow, {}, 0ms};
  EXPECT_EQ(answerOf(store, {{"id", "milk"}, {"done", true}}),
            errorOf("failed", "Reminders did not take the change"));
  EXPECT_EQ(milk(), IcalFolder::wrap(keptAround + milkBody));
  close(held);
  EXPECT_EQ(answerOf(store, {{"id", "milk"}, {"done", true}})["ok"], true);
}

// Whatever identifier `reminders` gives, `complete` and `update` find that reminder by it.
TEST_F(IcalWritingTest, EveryListedReminderCanBeChanged) {
  const struct Case {
    const char* name;
    const char* file;
    std::string body;
  } cases[] = {
      {"no UID", "no-uid.ics", "BEGIN:VTODO\r\nSUMMARY:No UID\r\nEND:VTODO\r\n"},
      {"empty UID", "empty-uid.ics", "BEGIN:VTODO\r\nUID:\r\nSUMMARY:Empty UID\r\nEND:VTODO\r\n"},
      {"escaped UID", "escaped.ics", "BEGIN:VTODO\r\nUID:a\\,b\r\nSUMMARY:Escaped UID\r\nEND:VTODO\r\n"},
      {"lower case", "lower.ics", "begin:vtodo\r\nuid:lower\r\nsummary:Lower case\r\nend:vtodo\r\n"},
      {"two to-dos with one UID in a file", "twice.ics",
       "BEGIN:VTODO\r\nUID:twice\r\nSUMMARY:First of two\r\nEND:VTODO\r\n"
       "BEGIN:VTODO\r\nUID:twice\r\nSUMMARY:Second of two\r\nEND:VTODO\r\n"},
  };
  for (const Case& c : cases) folder.todo(c.file, c.body);
  const Json listing = ask("reminders")["reminders"];
  ASSERT_EQ(listing.size(), 7U);
  for (const Json& listed : listing) {
    const std::string id = listed["id"], title = listed["title"];
    SCOPED_TRACE(title);
    EXPECT_EQ(ask("complete", {{"id", id}, {"done", true}})["title"], title);
    EXPECT_EQ(ask("update", {{"id", id}, {"title", title + ", changed"}})["ok"], true);
  }
  // Each change reached its own to-do, and only that one.
  const Json after = ask("reminders", {{"completedSince", "2000-01-01T00:00:00Z"}})["reminders"];
  EXPECT_EQ(after.size(), 7U);
  for (const Json& r : after) {
    SCOPED_TRACE(r.dump());
    EXPECT_EQ(r["done"], true);
    EXPECT_EQ(r["title"].get<std::string>().find(", changed"), r["title"].get<std::string>().size() - 9);
  }
  EXPECT_TRUE(contains(readFile(folder.reminders() + "/home/lower.ics"), "SUMMARY:Lower case\\, changed\r\n"));
}

// The same UID in two lists, and a copy of a file within one: each is answered with its own
// identifier, the same whichever lists are asked for, and each change reaches only its own.
TEST_F(IcalWritingTest, RemindersSharingAUidAreToldApart) {
  const auto todo = [](const std::string& title) {
    return IcalFolder::wrap("BEGIN:VTODO\r\nUID:milk\r\nSUMMARY:" + title + "\r\nEND:VTODO\r\n");
  };
  folder.write(folder.reminders() + "/home/copy.ics", todo("Copy at home"));
  folder.write(folder.reminders() + "/errands/milk.ics", todo("Milk in errands"));
  std::map<std::string, std::string> titleOf;
  const Json all = ask("reminders")["reminders"];
  for (const Json& r : all) titleOf[r["id"]] = r["title"];
  ASSERT_EQ(titleOf.size(), 3U);
  // The first file named after the UID keeps it; "errands" comes before "home".
  EXPECT_EQ(titleOf["milk"], "Milk in errands");
  const Json home = ask("reminders", {{"lists", {"home"}}})["reminders"];
  EXPECT_EQ(home.size(), 2U);
  for (const Json& r : home) {
    EXPECT_EQ(titleOf[r["id"]], r["title"]) << r["id"];
  }
  std::set<std::string> done;
  for (const auto& [id, title] : titleOf) {
    SCOPED_TRACE(title);
    EXPECT_EQ(ask("complete", {{"id", id}, {"done", true}})["title"], title);
    done.insert(title);
    std::set<std::string> listedDone;
    const Json now = ask("reminders", {{"completedSince", "2000-01-01T00:00:00Z"}})["reminders"];
    for (const Json& r : now) {
      if (r["done"] == true) listedDone.insert(r["title"]);
    }
    EXPECT_EQ(listedDone, done);
  }
  EXPECT_EQ(ask("complete", {{"id", "milk#0000000000000000"}, {"done", true}}),
            errorOf("not-found", ask("complete", {{"id", "gone"}, {"done", true}})["error"]["message"]));
}

// A bridge killed between writing its temporary file and renaming it leaves the file behind;
// the next bridge that writes into the folder removes it once no live bridge can be writing it.
TEST_F(IcalWritingTest, StaleTemporaryFilesGoWhenTheFolderIsWritten) {
  const std::string list = folder.reminders() + "/home/";
  const auto leave = [&](const std::string& name, bridge::Moment written) {
    folder.write(list + name, "partial");
    const auto since = written.time_since_epoch();
    const timespec times[2] = {{duration_cast<seconds>(since).count(), 0}, {duration_cast<seconds>(since).count(), 0}};
    utimensat(AT_FDCWD, (list + name).c_str(), times, 0);
  };
  for (const Json& request : {Json{{"op", "complete"}, {"id", "milk"}, {"done", true}},
                              Json{{"op", "add"}, {"title", "Call Ann"}}}) {
    SCOPED_TRACE(request.dump());
    leave(".halvik-1-1.tmp", fixedNow() - 11min);
    leave(".halvik-2-2.tmp", fixedNow() - 9min);   // its bridge may still be at work
    leave(".halvik-3-3.tmp", fixedNow() + 1h);     // written after our clock's now
    leave(".other-1.tmp", fixedNow() - 24h);       // not ours
    ask(request["op"], request);
    EXPECT_FALSE(fs::exists(list + ".halvik-1-1.tmp"));
    for (const char* kept : {".halvik-2-2.tmp", ".halvik-3-3.tmp", ".other-1.tmp"}) {
      EXPECT_TRUE(fs::exists(list + kept)) << kept;
    }
  }
}

}  // namespace
}  // namespace halvik::testing
