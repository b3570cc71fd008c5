#include <gtest/gtest.h>

#include "bridge/bridge_harness.h"
#include "ical_fixture.h"

namespace halvik::testing {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

bridge::Moment fixedNow() { return sys_days(2026y / 12 / 15) + 12h; }

// Everything a round trip through a parser could lose: unknown components, X- properties and
// parameters, a value the parser cannot read, a time zone definition, folded lines.
const std::string keptAround =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
    "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
    "BEGIN:X-HALVIK-UNKNOWN\r\nX-WHATEVER:keep me\r\nEND:X-HALVIK-UNKNOWN\r\n";
const std::string milkBody =
    "BEGIN:VTODO\r\nUID:milk\r\nX-CUSTOM;X-PARAM=1:custom value\r\nSUMMARY:Buy milk\r\n"
    "PRIORITY:not-a-number\r\nDESCRIPTION:a long description that is folded over more than one\r\n"
    "  physical line\r\nDUE;TZID=Europe/Berlin:20261122T093000\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:at due\r\nTRIGGER;VALUE=DATE-TIME:20261122T083000Z\r\nEND:VALARM\r\n"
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
  std::string milk() { return readFile(milkPath); }
  static bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
  void expectNothingElseLost(const std::string& text) {
    for (const char* kept : {"X-CUSTOM;X-PARAM=1:custom value\r\n", "PRIORITY:not-a-number\r\n",
                             "DESCRIPTION:a long description that is folded over more than one\r\n  physical line\r\n",
                             "BEGIN:X-HALVIK-UNKNOWN\r\nX-WHATEVER:keep me\r\nEND:X-HALVIK-UNKNOWN\r\n",
                             "TZOFFSETTO:+0100\r\n", "TRIGGER:-PT15M\r\n"}) {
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

TEST_F(IcalWritingTest, AnotherWritersVersionIsNeverOverwritten) {
  store::IcalStore store{store::StoreRoot{folder.root()}, fixedNow};
  auto item = store.calendarItemWithIdentifier("milk");
  ASSERT_TRUE(item);
  auto reminder = std::get<bridge::Reminder>(*item);
  // Someone else saves between our read and our save.
  const std::string theirs = IcalFolder::wrap(
      "BEGIN:VTODO\r\nUID:milk\r\nSUMMARY:Their change\r\nEND:VTODO\r\n");
  folder.write(milkPath + ".new", theirs);
  fs::rename(milkPath + ".new", milkPath);
  reminder.completed = true;
  EXPECT_FALSE(store.saveReminder(reminder));
  EXPECT_EQ(milk(), theirs);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder.reminders() + "/home")) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"milk.ics"});
}

}  // namespace
}  // namespace halvik::testing
