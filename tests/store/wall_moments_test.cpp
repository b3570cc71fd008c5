// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "bridge/bridge_harness.h"
#include "ical_fixture.h"
#include "store/ical/ical_items.h"
#include "store/ical/wall_moments.h"
#include "store/zones/system_zones.h"

namespace halvik::testing {
namespace {

using namespace std::chrono;

// Every minute over the two nights a year when European clocks change, and a day either
// side, through WallMoments and through toMoment: the same moment every time, in a system
// zone named by a TZID, in a zone the file defines, and in local time.
TEST(WallMoments, GiveTheMomentsToMomentGivesAcrossClockChanges) {
  InTimeZone zone{"Europe/Berlin"};
  store::prepareZones();
  const store::ParsedCalendar file = store::parseCalendar(
      "BEGIN:VCALENDAR\r\nBEGIN:VTIMEZONE\r\nTZID:Own\r\n"
      "BEGIN:STANDARD\r\nDTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
      "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\n"
      "BEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
      "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\nEND:VCALENDAR\r\n");
  const struct {
    const char* name;
    store::StatedTime like;
  } kinds[] = {
      {"system zone", {icaltime_null_time(), store::StatedTime::Kind::zoned, store::systemZone("Europe/Berlin"), "Europe/Berlin"}},
      {"file's own zone", {icaltime_null_time(), store::StatedTime::Kind::zoned, store::resolveZone("Own", file.get()), "Own"}},
      {"floating", {icaltime_null_time(), store::StatedTime::Kind::floating, nullptr, ""}},
      {"date", {icaltime_null_time(), store::StatedTime::Kind::date, nullptr, ""}},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    ASSERT_TRUE(kind.like.kind != store::StatedTime::Kind::zoned || kind.like.zone != nullptr);
    store::WallMoments moments(kind.like);
    for (const local_days night : {local_days(2026y / March / 28), local_days(2026y / October / 24)}) {
      for (local_seconds wall = night; wall < night + days(3); wall += minutes(1)) {
        const icaltimetype t = icalTimeOf(wall);
        const sys_seconds expected = floor<seconds>(store::toMoment(store::withTime(kind.like, t)));
        const sys_seconds got = moments.at(wall);
        ASSERT_EQ(got, expected) << "at " << t.year << "-" << t.month << "-" << t.day << " " << t.hour << ":" << t.minute;
        ASSERT_LE(got, sys_seconds((wall - moments.leastOffset()).time_since_epoch()));
        ASSERT_GE(got + (kind.like.kind == store::StatedTime::Kind::date ? days(1) : days(0)),
                  sys_seconds((wall - moments.greatestOffset()).time_since_epoch()));
      }
    }
  }
}

}  // namespace
}  // namespace halvik::testing
