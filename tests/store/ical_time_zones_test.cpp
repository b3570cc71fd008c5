// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "bridge/moments.h"
#include "store/zones/ical_time_zones.h"

namespace halvik::store {
namespace {

struct Row {
  const char* zone;
  bridge::WallClock time;
  const char* moment;  // null: the zone is unknown
};

TEST(IcalTimeZones, WallClockTimesNameTheirMoment) {
  const Row table[] = {
      {"Europe/Berlin", {2026, 1, 15, 9, 30}, "2026-01-15T08:30:00Z"},
      {"Europe/Berlin", {2026, 7, 15, 9, 30}, "2026-07-15T07:30:00Z"},
      {"America/New_York", {2026, 11, 22, 9, 30}, "2026-11-22T14:30:00Z"},
      {"UTC", {2026, 11, 22, 9, 30}, "2026-11-22T09:30:00Z"},
      // A zone named the way some calendar programs write TZIDs, with a vendor prefix.
      {"/freeassociation.sourceforge.net/America/New_York", {2026, 11, 22, 9, 30},
       "2026-11-22T14:30:00Z"},
      // Clocks turned back: the first of the two moments that show the time.
      {"Europe/Berlin", {2026, 10, 25, 2, 30}, "2026-10-25T00:30:00Z"},
      {"America/New_York", {2026, 11, 1, 1, 30}, "2026-11-01T05:30:00Z"},
      // Clocks turned forward: a skipped time moves on by the gap, to 03:30 summer time.
      {"Europe/Berlin", {2026, 3, 29, 2, 30}, "2026-03-29T01:30:00Z"},
      {"America/New_York", {2026, 3, 8, 2, 30}, "2026-03-08T07:30:00Z"},
      // Either side of a change, by a minute.
      {"Europe/Berlin", {2026, 3, 29, 1, 59}, "2026-03-29T00:59:00Z"},
      {"Europe/Berlin", {2026, 3, 29, 3, 0}, "2026-03-29T01:00:00Z"},
      {"Europe/Berlin", {2026, 10, 25, 3, 0}, "2026-10-25T02:00:00Z"},
      {"Nowhere/Else", {2026, 11, 22, 9, 30}, nullptr},
      {"", {2026, 11, 22, 9, 30}, nullptr},
  };
  const IcalTimeZones zones;
  for (const Row& row : table) {
    SCOPED_TRACE(std::string(row.zone) + " " + std::to_string(row.time.month) + "-" +
                 std::to_string(row.time.day) + " " + std::to_string(row.time.hour));
    const auto moment = zones.momentAt(row.zone, row.time);
    if (row.moment == nullptr) {
      EXPECT_FALSE(moment);
    } else {
      ASSERT_TRUE(moment);
      EXPECT_EQ(bridge::isoOut(*moment), row.moment);
    }
  }
}

}  // namespace
}  // namespace halvik::store
