#include <gtest/gtest.h>

#include "store/ical/event_prefilter.h"

namespace halvik::store {
namespace {

using namespace std::chrono;

TEST(EventPrefilter, PassesOverOnlyFilesPlainlyOutsideTheWindow) {
  const bridge::Moment from = sys_days(2026y / 11 / 1), to = sys_days(2026y / 12 / 2);
  const auto event = [](const std::string& lines) {
    return "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:x\r\n" + lines + "END:VEVENT\r\nEND:VCALENDAR\r\n";
  };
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

}  // namespace
}  // namespace halvik::store
