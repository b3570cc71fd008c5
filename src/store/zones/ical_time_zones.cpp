// SPDX-License-Identifier: MIT
#include "store/zones/ical_time_zones.h"

#include <chrono>

#include "bridge/wall_time.h"
#include "store/ical/ical_time.h"
#include "store/zones/system_zones.h"

namespace halvik::store {

using namespace std::chrono;

std::optional<bridge::Moment> IcalTimeZones::momentAt(const std::string& name,
                                                     const bridge::WallClock& time) const {
  // systemZone takes zoneLock itself, and the mutex is not recursive: the lookup has to finish
  // before the guard below, or this thread would deadlock.
  icaltimezone* zone = systemZone(name);
  if (zone == nullptr) return std::nullopt;
  const local_days date{year_month_day{year(time.year), month(time.month), day(time.day)}};
  // Held for the whole conversion, since momentOfWallTime calls back for the zone's offsets.
  std::lock_guard guard(zoneLock());
  return bridge::momentOfWallTime(date + hours(time.hour) + minutes(time.minute),
                                  [&](sys_seconds at) { return zoneOffsetAt(zone, at); });
}

}  // namespace halvik::store
