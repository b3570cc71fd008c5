// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "bridge/moments.h"
#include "store/ical/event_prefilter.h"
#include "store/ical/ical_items.h"
#include "store/ical/item_limits.h"

namespace halvik::store {
namespace {

using namespace std::chrono;

// True means the file can be passed over unparsed, so a wrong true would lose an event. False only
// means that the text alone does not settle it, and an event far outside the window may well give
// false.
TEST(EventPrefilter, PassesOverOnlyFilesPlainlyOutsideTheWindow) {
  const bridge::Moment from = sys_days(2026y / 11 / 1), to = sys_days(2026y / 12 / 2);
  const auto event = [](const std::string& lines) {
    return "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:x\r\n" + lines + "END:VEVENT\r\nEND:VCALENDAR\r\n";
  };
  // Each row pairs a file with the expected result. A single event starting on 2027-03-01 lies
  // after the window's end on 2026-12-02, so it gives true. A start on 2026-03-01 gives true
  // alone, but false with a weekly rule, whose repeats reach November. In the row with a zone
  // definition, the zone's own 1970 start and the event's 2027 start stand on opposite sides of
  // the window, and the file is kept.
  const std::pair<std::string, bool> table[] = {
      {event("DTSTART:20261115T090000Z\r\nDTEND:20261115T100000Z\r\n"), false},
      {event("DTSTART:20270301T090000Z\r\nDTEND:20270301T100000Z\r\n"), true},
      {event("DTSTART:20260301T090000Z\r\nDTEND:20260301T100000Z\r\n"), true},
      {event("DTSTART;VALUE=DATE:20260301\r\n"), true},
      {event("DTSTART:20260301T090000Z\r\nRRULE:FREQ=WEEKLY\r\n"), false},
      {event("DTSTART:20260301T090000Z\r\nDTEND:20261115T100000Z\r\n"), false},  // long event
      {event("DTSTART:20260301T090000Z\r\nDURATION:P300D\r\n"), false},
      {event("DTSTART:20261203T230000\r\n"), false},  // a day past the end: a zone may reach it
      {event("DTSTART:20261030T230000\r\n"), false},
      {event("dtstart:20270301T090000Z\r\nrrule:FREQ=DAILY\r\n"), false},
      {event("DTSTART;TZID=Europe/Berlin:20270301T090000\r\n") +
           "BEGIN:VTIMEZONE\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n",
       false},
      {event("DTSTART:garbage\r\n"), false},
      {event(""), false},
  };
  for (const auto& [text, outside] : table) {
    SCOPED_TRACE(text);
    EXPECT_EQ(clearlyOutsideWindow(text, from, to), outside);
  }
}

// Files in every shape the prefilter reads, each of them outside some of the windows below.
std::string calendar(const std::string& body) {
  // `body` must end with a line break of its own, or END:VCALENDAR would join its last line.
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + body + "END:VCALENDAR\r\n";
}
// The uid is a parameter because an override must repeat the uid of the event it changes, as the
// two parts of the "override" fixture do.
std::string event(const std::string& uid, const std::string& lines) {
  return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:Some event\r\n" + lines + "END:VEVENT\r\n";
}
std::string withLineFeedsOnly(std::string text) {
  std::erase(text, '\r');
  return text;
}
// A zone of the file's own, `offset` (+HHMM) from UTC from `since` on, and before it too.
std::string farZone(const std::string& name, const std::string& offset, const std::string& since) {
  // `since` is a bare date such as 19700101. Equal offsets on both sides mean that the onset
  // changes nothing, so its date can be put on whichever side of a window a fixture needs.
  return "BEGIN:VTIMEZONE\r\nTZID:" + name + "\r\nBEGIN:STANDARD\r\nDTSTART:" + since +
         "T000000\r\nTZOFFSETFROM:" + offset + "\r\nTZOFFSETTO:" + offset + "\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
}
// Winter time alone is enough for the December event that uses it: 00:30 on 2026-12-03 is 23:30
// UTC on the 2nd, past the end of the November window.
const std::string berlin =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
    "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
// Several fixtures carry dates that mislead when read at face value. The zone at +9900 is 99 hours
// ahead, so midnight on 2026-12-05 there is 21:00 UTC on 2026-11-30, inside November although each
// date in the file is in December. The quoted parameter holds 20270301 after a colon, while the
// real start is 2026-11-15. The override moves the February occurrence of a series that ends in
// March to 2026-11-20.
const std::pair<const char*, std::string> fixtures[] = {
    {"all-day", calendar(event("a", "DTSTART;VALUE=DATE:20261001\r\nDTEND;VALUE=DATE:20261002\r\n"))},
    {"long all-day", calendar(event("b", "DTSTART;VALUE=DATE:20260901\r\nDTEND;VALUE=DATE:20261115\r\n"))},
    {"long timed", calendar(event("c", "DTSTART:20260901T090000Z\r\nDTEND:20261115T100000Z\r\n"))},
    {"duration", calendar(event("d", "DTSTART:20261001T090000Z\r\nDURATION:P40D\r\n"))},
    {"zoned", calendar(berlin + event("e", "DTSTART;TZID=Europe/Berlin:20261203T003000\r\n"
                                          "DTEND;TZID=Europe/Berlin:20261203T013000\r\n"))},
    {"floating", calendar(event("f", "DTSTART:20261031T233000\r\nDTEND:20261101T003000\r\n"))},
    {"rule", calendar(event("g", "DTSTART:20260105T090000Z\r\nRRULE:FREQ=WEEKLY;COUNT=60\r\n"))},
    {"rdate", calendar(event("h", "DTSTART:20260105T090000Z\r\nRDATE:20261110T090000Z\r\n"))},
    {"override", calendar(event("i", "DTSTART:20260105T090000Z\r\nRRULE:FREQ=MONTHLY;COUNT=3\r\n") +
                          event("i", "RECURRENCE-ID:20260205T090000Z\r\nDTSTART:20261120T090000Z\r\n"))},
    {"two events", calendar(event("j", "DTSTART:20260105T090000Z\r\n") +
                            event("k", "DTSTART;VALUE=DATE:20261115\r\n"))},
    {"lower case", calendar(event("l", "dtstart:20261001T090000Z\r\ndtend:20261120T090000Z\r\n"))},
    {"line feeds only",
     withLineFeedsOnly(calendar(event("m", "DTSTART;VALUE=DATE:20260901\r\nDTEND;VALUE=DATE:20261115\r\n")))},
    {"names in mixed case", calendar(event("n", "DTSTART:20260105T090000Z\r\nRRULe:FREQ=WEEKLY;COUNT=60\r\n") +
                                     event("o", "DTSTART:20260901T090000Z\r\nDTENd:20261115T100000Z\r\n"))},
    {"a colon in a quoted parameter", calendar(event("p", "DTSTART;X-P=\"a:20270301\":20261115T090000Z\r\n"))},
    {"a zone days ahead", calendar(farZone("Ahead", "+9900", "20261206") +
                                   event("q", "DTSTART;TZID=Ahead:20261205T000000\r\n"))},
    {"a zone days behind", calendar(farZone("Behind", "-9900", "19700101") +
                                    event("r", "DTSTART;TZID=Behind:20261025T000000\r\n"
                                               "DTEND;TZID=Behind:20261028T000000\r\n"))},
    {"hours past a day", calendar(event("s", "DTSTART:20261028T990000Z\r\n"))},
    {"days past a month", calendar(event("t", "DTSTART;VALUE=DATE:20261031\r\nDTEND;VALUE=DATE:20261099\r\n"))},
    {"space before the value", calendar(event("u", "DTSTART :20261115T090000Z\r\nDTSTART:20270301T090000Z\r\n"))},
};

struct Window {
  bridge::Moment from, to;
};
// The order matters: the last test takes the third entry as November. The first four join end to
// end, so an event near a boundary is tried from both sides.
const Window windows[] = {
    {sys_days(2026y / 9 / 1), sys_days(2026y / 10 / 1)},   {sys_days(2026y / 10 / 1), sys_days(2026y / 11 / 1)},
    {sys_days(2026y / 11 / 1), sys_days(2026y / 12 / 2)},  {sys_days(2026y / 12 / 2), sys_days(2027y / 1 / 2)},
    {sys_days(2027y / 1 / 10), sys_days(2027y / 2 / 10)},
};

// What the events answer holds for one parsed file in one window.
std::string answer(icalcomponent* parsed, const Window& window) {
  std::string found;
  if (parsed == nullptr) return found;
  // Start and end are dereferenced without a check, so each event returned here must have both.
  for (const bridge::Event& e : eventsInCalendar(parsed, {"work", "file"}, window.from, window.to, store::ItemLimits{}.maxExpansionSteps)) {
    found += e.calendarItemIdentifier + " " + bridge::isoOut(*e.start) + " " + bridge::isoOut(*e.end) + "\n";
  }
  return found;
}

// The file with one line folded at `at`, a place inside a line: a line break and then a
// space or tab, which a reader removes again.
std::string foldedAt(const std::string& text, std::size_t at, const std::string& fold) {
  // The character at `at` becomes the first one after the fold: "DTSTART" folded at 2 gives "DT",
  // the fold, then "START".
  return text.substr(0, at) + fold + text.substr(at);
}

// Every line folded after every character.
std::string foldedEverywhere(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    // A fold goes only between two characters of one line. Within a CRLF it would split the line
    // break, and after the last character it would add a continuation line with nothing on it.
    const bool insideLine = text[i] != '\r' && text[i] != '\n' && i + 1 < text.size() &&
                            text[i + 1] != '\r' && text[i + 1] != '\n';
    if (insideLine) out += "\r\n ";
  }
  return out;
}

// The first form of the file (as it is, with one fold anywhere, or with folds everywhere)
// whose answer in some window differs with the prefilter from without it; empty if none.
std::string firstDifference(const std::string& text) {
  // The unfolded text comes first, so a difference that has nothing to do with folding is reported
  // in its plainest form.
  std::vector<std::string> foldings{text, foldedEverywhere(text)};
  const std::string folds[] = {"\r\n ", "\r\n\t", "\n "};
  for (std::size_t at = 1; at < text.size(); ++at) {
    const bool insideLine = text[at - 1] != '\n' && text[at - 1] != '\r' && text[at] != '\r' && text[at] != '\n';
    // The three kinds of fold take turns by position, so `at` 7 gets the second, with a tab.
    // Trying all three at each place would triple the number of files to parse.
    if (insideLine) foldings.push_back(foldedAt(text, at, folds[at % std::size(folds)]));
  }
  for (const std::string& folded : foldings) {
    // One parse serves all the windows. `parsed` owns the component that `answer` reads, so it has
    // to outlive the inner loop.
    const ParsedCalendar parsed = parseCalendar(folded);
    for (const Window& window : windows) {
      const std::string without = answer(parsed.get(), window);
      // Passing a file over is the same as finding no events in it. A true therefore shows as a
      // difference only when the file does have events in the window, and a needless false never
      // shows.
      const std::string with = clearlyOutsideWindow(folded, window.from, window.to) ? "" : without;
      if (with != without) return folded + "in the window from " + bridge::isoOut(window.from);
    }
  }
  return "";
}

TEST(EventPrefilter, AnswersTheSameWithAndWithoutItHoweverLinesAreFolded) {
  for (const auto& [name, text] : fixtures) {
    SCOPED_TRACE(name);
    EXPECT_EQ(firstDifference(text), "");
  }
}

// A prefilter that never passed over anything would satisfy the comparison above, so this checks
// that folding does not stop it from recognising a file outside the window.
TEST(EventPrefilter, StillPassesOverFoldedFilesThatLieOutside) {
  const Window november = windows[2];
  const std::string early = calendar(event("a", "DTSTART;VALUE=DATE:20261001\r\nDTEND;VALUE=DATE:20261002\r\n"));
  // The plain form must pass first, as otherwise the folded ones would say nothing about folding.
  // The event ends on 2026-10-02, a month before the window opens.
  ASSERT_TRUE(clearlyOutsideWindow(early, november.from, november.to));
  EXPECT_TRUE(clearlyOutsideWindow(foldedEverywhere(early), november.from, november.to));
  // Removing the carriage returns after folding turns each fold into a bare line feed and a space.
  EXPECT_TRUE(clearlyOutsideWindow(withLineFeedsOnly(foldedEverywhere(early)), november.from, november.to));
}

}  // namespace
}  // namespace halvik::store
