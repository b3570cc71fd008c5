// SPDX-License-Identifier: MIT
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "bridge/bridge_harness.h"
#include "ical_fixture.h"
#include "store/cache/item_records.h"
#include "store/ical/ical_items.h"
#include "store/ical/used_lines.h"
#include "store/zones/system_zones.h"
#include "store/vdir/ical_store.h"

namespace halvik::testing {
namespace {

using namespace std::chrono;

// What reading a parsed file yields, written down whole: every event over two years and
// every to-do with its place.
std::string yield(icalcomponent* calendar) {
  const store::ItemSource source{"work", "file"};
  // Yields nothing when the budget runs out, which is written below as a text of its own, so
  // running over in one parse but not in the other still shows as a difference.
  const auto events = store::eventsWithinBudget(calendar, source, bridge::Moment(sys_days(2025y / 1 / 1)),
                                                bridge::Moment(sys_days(2027y / 1 / 1)), store::ItemLimits{}, 100000);
  std::vector<store::FoundTodo> todos;
  const auto places = store::todoPlaces(calendar, source);
  const auto reminders = store::remindersInCalendar(calendar, source);
  // Reminders and places belong together by index; the shorter list sets the end.
  for (std::size_t i = 0; i < reminders.size() && i < places.size(); ++i) todos.push_back({reminders[i], places[i]});
  return (events ? store::encodeEvents(events->events, events->complete) : "over budget") + store::encodeTodos(todos);
}

// The whole text parsed, as files were before only the lines used were.
store::ParsedCalendar parsedWhole(const std::string& text) {
  icalcomponent* root = icalparser_parse_string(text.c_str());
  // libical may return something other than a calendar, such as a lone event or a root holding
  // several calendars. It is put inside a new calendar, so that yield is always handed the same
  // kind of component.
  if (root != nullptr && icalcomponent_isa(root) != ICAL_VCALENDAR_COMPONENT) {
    icalcomponent* calendar = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    icalcomponent_add_component(calendar, root);
    root = calendar;
  }
  // The tree is handed over together with the function that frees it.
  return store::ParsedCalendar(root, icalcomponent_free);
}

std::vector<std::pair<std::string, std::string>> files() {
  std::vector<std::pair<std::string, std::string>> all;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(HALVIK_FIXTURES "/ics")) {
    if (entry.path().extension() != ".ics") continue;
    // Opened as binary so that line endings reach the parser as they are in the file.
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    all.emplace_back(entry.path().filename().string(), text.str());
  }
  // A quoted colon stands before the one that begins the value, and one property name is in lower
  // case; missing either would lose the zone or its offset.
  const std::string zone =
      "BEGIN;X-NOTE=\"a:b\":VTIMEZONE\r\nTZID:Own\r\nX-PAD:zone\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
      "TZOFFSETFROM:+0300\r\ntzoffsetto:+0300\r\nCOMMENT:x\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
  // Names are folded in the middle (DTST, ART and BEG, IN), a quoted parameter holds a colon and a
  // date, and X-DTSTART only ends like a property that is used. A filter that looks at raw lines
  // would drop or keep the wrong ones.
  all.emplace_back("shapes a parser reads alike",
                   IcalFolder::wrap(zone +
                                    "BEGIN:VEVENT\r\nUID:own\r\nDTST\r\n ART;TZID=Own:20261107T180000\r\nDESCRIPTION:long\r\n  "
                                    "folded\r\nATTACH;ENCODING=BASE64;VALUE=BINARY:QUJD\r\n REVG\r\nrrule:FREQ=DAILY;COUNT=3\r\n"
                                    "DTSTART;X-P=\"a:20261101\":20261102T100000Z\r\nX-DTSTART:20200101T000000Z\r\nEND:VEVENT\r\n"
                                    "BEG\r\n IN:VTODO\r\nUID:t\r\nSUMMARY:To do\r\nATTENDEE:mailto:a@example.org\r\n"
                                    "DUE;TZID=Own:20261120T090000\r\nSTATUS:COMPLETED\r\nCOMPLETED:20261101T100000Z\r\n"
                                    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\nEND:VTODO\r\n"));
  // No carriage returns at all, so lines must also be split at a bare line feed.
  all.emplace_back("line feeds alone", "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:lf\nDTSTART:20261101T100000Z\nX-A:b\nEND:VEVENT\nEND:VCALENDAR\n");
  return all;
}

// Parsing only the lines used must not change a single thing that reading yields.
TEST(UsedLines, ReadingThemYieldsWhatReadingTheWholeFileDoes) {
  InTimeZone zone{"Europe/Berlin"};
  store::prepareZones();
  for (const auto& [name, text] : files()) {
    SCOPED_TRACE(name);
    const store::ParsedCalendar whole = parsedWhole(text), used = store::parseCalendar(text);
    // Both must fail on the same texts; where both do, there is nothing to compare.
    ASSERT_EQ(whole == nullptr, used == nullptr);
    if (whole) {
      EXPECT_EQ(yield(used.get()), yield(whole.get()));
    }
  }
}

// A to-do inside every bound, but of 4 MiB of short lines, is parsed from a few hundred
// bytes.
TEST(UsedLines, LeaveOutWhatReadingDoesNotUse) {
  std::string padding;
  while (padding.size() < (4 << 20) - 200) padding += "X-A:b\r\n";
  // DUE comes after the padding, so it is kept only if the filter reads on to the end. The 200
  // bytes left free above make room for the other lines.
  const std::string text =
      IcalFolder::wrap("BEGIN:VTODO\r\nUID:big\r\nSUMMARY:Big\r\n" + padding + "DUE:20261201T090000Z\r\nEND:VTODO\r\n");
  // Compared as exact text: the order and line endings stay, and not one X-A line is left.
  EXPECT_EQ(store::usedLines(text),
            "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:big\r\nSUMMARY:Big\r\nDUE:20261201T090000Z\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
}

}  // namespace
}  // namespace halvik::testing
