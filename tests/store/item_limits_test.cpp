// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "bridge/bridge_harness.h"
#include "ical_fixture.h"

namespace halvik::testing {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

bridge::Moment fixedNow() { return sys_days(2026y / 12 / 15) + 12h; }

std::string repeated(const std::string& part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

// A zone that changes its offset every second: a reader that expands it never ends.
const std::string everySecondZone =
    "BEGIN:VTIMEZONE\r\nTZID:Hostile\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
    "RRULE:FREQ=SECONDLY\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
// Yearly, as real zones are, but on every day of the year since 1970.
const std::string everyDayZone =
    "BEGIN:VTIMEZONE\r\nTZID:Hostile\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12;BYMONTHDAY=" +
    [] {
      std::string days = "1";
      for (int d = 2; d <= 31; ++d) days += "," + std::to_string(d);
      return days;
    }() +
    "\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

// As some calendar programs write zones: rules since 1601, the last Sunday of a month.
std::string sinceSixteenOhOneZone(const std::string& name) {
  return "BEGIN:VTIMEZONE\r\nTZID:" + name + "\r\nBEGIN:STANDARD\r\nDTSTART:16010101T030000\r\n"
         "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\nEND:STANDARD\r\n"
         "BEGIN:DAYLIGHT\r\nDTSTART:16010101T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
         "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
}

// Limits small enough that a file just past each is quick to make and to refuse.
store::ItemLimits smallLimits() {
  store::ItemLimits limits;
  limits.maxFileBytes = 64 << 10;
  limits.maxLineBytes = 1 << 10;
  limits.maxExpansionSteps = 1000;
  return limits;
}

struct Case {
  const char* name;
  std::string text;  // the whole file
  bool answered;     // its item is answered, or the file is passed over
};

class ItemLimitsTest : public ::testing::Test {
 protected:
  Json ask(const std::string& op, Json fields = Json::object()) {
    fields["v"] = 1;
    fields["op"] = op;
    return answer(store, fields, bridge::Timeouts{5s, 5s}, store::IcalTimeZones{});
  }
  std::vector<std::string> idsOf(const Json& items) {
    std::vector<std::string> ids;
    for (const Json& item : items) ids.push_back(item["id"]);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
  }
  static std::vector<std::string> expectedIds(const Case& c) {
    if (c.answered) return {"hostile", "ordinary"};
    return {"ordinary"};
  }
  InTimeZone zone{"Europe/Berlin"};
  IcalFolder folder;
  store::IcalStore store{store::StoreRoot{folder.root()}, fixedNow, smallLimits()};
};

std::string event(const std::string& properties, const std::string& inside = "",
                  const std::string& start = "DTSTART:20260301T090000Z") {
  return "BEGIN:VEVENT\r\nUID:hostile\r\n" + start + "\r\nDURATION:PT10S\r\n" + properties + inside +
         "END:VEVENT\r\n";
}

TEST_F(ItemLimitsTest, EventsPassOverAFileThatWouldCostTooMuchAndAnswerTheRest) {
  const std::string nestedPast16 = repeated("BEGIN:X-A\r\n", 15) + repeated("END:X-A\r\n", 15);
  const Case cases[] = {
      {"just within every bound", IcalFolder::wrap(event("RRULE:FREQ=SECONDLY;COUNT=900\r\n")), true},
      {"over the size", IcalFolder::wrap(event(repeated("X-PAD:" + std::string(68, 'p') + "\r\n", 900))),
       false},
      {"a line over the length",
       IcalFolder::wrap(event("DESCRIPTION:" + std::string(1024, 'd') + "\r\n")), false},
      {"sixteen deep", IcalFolder::wrap(event("", repeated("BEGIN:X-A\r\n", 14) + repeated("END:X-A\r\n", 14))),
       true},
      {"seventeen deep", IcalFolder::wrap(event("", nestedPast16)), false},
      {"seventeen deep with BEGIN folded", IcalFolder::wrap(event("", "BEG\r\n IN:X-B\r\n" + nestedPast16 + "END:X-B\r\n")),
       false},
      // Each rule is within the budget; together they are not.
      {"two rules", IcalFolder::wrap(event(repeated("RRULE:FREQ=SECONDLY;COUNT=600\r\n", 2))), false},
      {"a hundred rules", IcalFolder::wrap(event(repeated("RRULE:FREQ=SECONDLY;COUNT=20\r\n", 100))), false},
      {"rules of many events together",
       IcalFolder::wrap(repeated(event("RRULE:FREQ=SECONDLY;COUNT=100\r\n"), 11)), false},
      {"many RDATEs", IcalFolder::wrap(event(repeated("RDATE:20260301T100000Z\r\n", 1001))), false},
      // Searched candidate by candidate, this rule never finds a match and never ends.
      {"a rule that never matches",
       IcalFolder::wrap(event("RRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30\r\n", "",
                              "DTSTART:20260301T235900Z")),
       true},
      {"three zones with yearly rules since 1601",
       IcalFolder::wrap(sinceSixteenOhOneZone("First") + sinceSixteenOhOneZone("Second") +
                        sinceSixteenOhOneZone("Third") + event("", "", "DTSTART;TZID=First:20260301T090000")),
       true},
      {"a zone observance every second",
       IcalFolder::wrap(everySecondZone + event("", "", "DTSTART;TZID=Hostile:20260301T090000")), false},
      {"a zone with too many changes",
       IcalFolder::wrap(everyDayZone + event("", "", "DTSTART;TZID=Hostile:20260301T090000")), false},
  };
  folder.event("ordinary.ics",
               "BEGIN:VEVENT\r\nUID:ordinary\r\nDTSTART:20260301T080000Z\r\nDURATION:PT1H\r\nEND:VEVENT\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.write(folder.calendars() + "/work/hostile.ics", c.text);
    const Json got = ask("events", {{"from", "2026-03-01T00:00:00Z"}, {"to", "2026-03-02T00:00:00Z"}});
    ASSERT_EQ(got["ok"], true);
    EXPECT_EQ(idsOf(got["events"]), expectedIds(c));
  }
}

TEST_F(ItemLimitsTest, RemindersPassOverAFileThatWouldCostTooMuch) {
  const auto todo = [](const std::string& inside, const std::string& due = "DUE:20261201T090000Z") {
    return IcalFolder::wrap("BEGIN:VTODO\r\nUID:hostile\r\nSUMMARY:Hostile\r\n" + due + "\r\n" + inside +
                            "END:VTODO\r\n");
  };
  const Case cases[] = {
      {"an ordinary to-do", todo(""), true},
      {"over the size", todo(repeated("X-PAD:" + std::string(68, 'p') + "\r\n", 900)), false},
      {"a line over the length", todo("DESCRIPTION:" + std::string(1024, 'd') + "\r\n"), false},
      {"seventeen deep", todo(repeated("BEGIN:VALARM\r\n", 15) + repeated("END:VALARM\r\n", 15)), false},
      {"due in a zone observed every second",
       IcalFolder::wrap(everySecondZone + "BEGIN:VTODO\r\nUID:hostile\r\nDUE;TZID=Hostile:20261201T090000\r\nEND:VTODO\r\n"),
       false},
  };
  folder.todo("ordinary.ics", "BEGIN:VTODO\r\nUID:ordinary\r\nSUMMARY:Ordinary\r\nEND:VTODO\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.write(folder.reminders() + "/home/hostile.ics", c.text);
    EXPECT_EQ(idsOf(ask("reminders")["reminders"]), expectedIds(c));
    EXPECT_EQ(ask("complete", {{"id", "hostile"}, {"done", true}})["ok"], c.answered);
    EXPECT_EQ(ask("update", {{"id", "hostile"}, {"title", "Changed"}, {"due", nullptr}})["ok"], c.answered);
    EXPECT_EQ(readFile(folder.reminders() + "/home/hostile.ics") == c.text, !c.answered);
  }
  EXPECT_EQ(ask("complete", {{"id", "ordinary"}, {"done", true}})["ok"], true);
}

// Every to-do of the store is read for each reminders answer, within the time a fetch is
// given; a to-do holds no attachments. Files between the two bounds are read as events
// and passed over as to-dos.
TEST_F(ItemLimitsTest, ToDosAreHeldToAQuarterOfTheSizeOfEvents) {
  store::IcalStore defaults{store::StoreRoot{folder.root()}, fixedNow};
  const auto askDefaults = [&](const std::string& op, Json fields) {
    fields["v"] = 1;
    fields["op"] = op;
    return answer(defaults, fields, bridge::Timeouts{5s, 5s}, store::IcalTimeZones{});
  };
  const std::string notes = "DESCRIPTION:" + repeated("n", 60) + "\r\n" + repeated(" " + std::string(74, 'n') + "\r\n", 20000);
  ASSERT_GT(notes.size(), store::ItemLimits{}.maxTodoFileBytes);
  ASSERT_LT(notes.size(), store::ItemLimits{}.maxFileBytes);
  folder.todo("big.ics", "BEGIN:VTODO\r\nUID:big\r\nSUMMARY:Big\r\n" + notes + "END:VTODO\r\n");
  folder.todo("small.ics", "BEGIN:VTODO\r\nUID:small\r\nSUMMARY:Small\r\nEND:VTODO\r\n");
  folder.event("big.ics", "BEGIN:VEVENT\r\nUID:big-event\r\nDTSTART:20260301T090000Z\r\n" + notes + "END:VEVENT\r\n");
  EXPECT_EQ(idsOf(askDefaults("reminders", {})["reminders"]), std::vector<std::string>{"small"});
  EXPECT_EQ(askDefaults("complete", {{"id", "big"}, {"done", true}})["ok"], false);
  EXPECT_EQ(idsOf(askDefaults("events", {{"from", "2026-03-01T00:00:00Z"}, {"to", "2026-03-02T00:00:00Z"}})["events"]),
            std::vector<std::string>{"big-event"});
}

}  // namespace
}  // namespace halvik::testing
