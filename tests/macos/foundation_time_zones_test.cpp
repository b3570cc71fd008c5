// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "store/eventkit/foundation_time_zones.h"

namespace halvik::store {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using bridge::Moment;
using bridge::WallClock;

TEST(FoundationTimeZones, ReadWallClocksInNamedZonesAcrossTheirTransitions) {
  const std::tuple<const char*, WallClock, std::optional<Moment>> table[] = {
      {"Europe/Berlin", {2026, 11, 22, 9, 30}, sys_days(2026y / 11 / 22) + 8h + 30min},
      {"America/New_York", {2026, 11, 22, 9, 30}, sys_days(2026y / 11 / 22) + 14h + 30min},
      {"America/New_York", {2026, 7, 1, 9, 30}, sys_days(2026y / 7 / 1) + 13h + 30min},
      {"UTC", {2026, 11, 22, 0, 0}, sys_days(2026y / 11 / 22)},
      {"/example.org/Europe/Berlin", {2026, 11, 22, 9, 30}, sys_days(2026y / 11 / 22) + 8h + 30min},
      // Clocks jump from 02:00 to 03:00: 02:30 is the moment they show 03:30.
      {"Europe/Berlin", {2026, 3, 29, 2, 30}, sys_days(2026y / 3 / 29) + 1h + 30min},
      // Clocks fall back from 03:00 to 02:00: 02:30 comes twice, the first one counts.
      {"Europe/Berlin", {2026, 10, 25, 2, 30}, sys_days(2026y / 10 / 25) + 30min},
      // Half an hour back, from +11:00 to +10:30.
      {"Australia/Lord_Howe", {2026, 4, 5, 1, 45}, sys_days(2026y / 4 / 4) + 14h + 45min},
      {"Nowhere/Else", {2026, 11, 22, 9, 30}, std::nullopt},
      {"", {2026, 11, 22, 9, 30}, std::nullopt},
  };
  const FoundationTimeZones zones;
  for (const auto& [name, time, expected] : table) {
    SCOPED_TRACE(std::string(name) + " " + std::to_string(time.month) + "-" + std::to_string(time.day));
    EXPECT_EQ(zones.momentAt(name, time), expected);
  }
}

}  // namespace
}  // namespace halvik::store
