#include "store/ical/ical_time_zones.h"

#include <algorithm>
#include <chrono>

#include "store/ical/system_zones.h"

namespace halvik::store {
namespace {

using namespace std::chrono;

// Offset from UTC, in seconds, that the zone's clocks show at the moment `at`.
long long offsetAt(icaltimezone* zone, long long at) {
  const sys_seconds moment{seconds(at)};
  const sys_days date = floor<days>(moment);
  const year_month_day ymd(date);
  const hh_mm_ss clock(moment - date);
  icaltimetype utc = icaltime_null_time();
  utc.year = static_cast<int>(ymd.year());
  utc.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  utc.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  utc.hour = static_cast<int>(clock.hours().count());
  utc.minute = static_cast<int>(clock.minutes().count());
  utc.second = static_cast<int>(clock.seconds().count());
  int isDaylight = 0;
  std::lock_guard guard(zoneLock());
  return icaltimezone_get_utc_offset_of_utc_time(zone, &utc, &isDaylight);
}

}  // namespace

// A wall-clock time is read with the offsets in force a day before and a day after it:
// whichever of them really holds at the moment it gives is the answer, the larger offset
// (the earlier moment) first. When neither holds the time lies in a gap, and the offset
// from before the gap carries it forward by the gap's length.
std::optional<bridge::Moment> IcalTimeZones::momentAt(const std::string& name,
                                                     const bridge::WallClock& time) const {
  icaltimezone* zone = systemZone(name);
  if (zone == nullptr) return std::nullopt;
  const sys_days date{year_month_day{year(time.year), month(time.month), day(time.day)}};
  const sys_seconds asIfUtc = date + hours(time.hour) + minutes(time.minute);
  const long long wall = asIfUtc.time_since_epoch().count();
  constexpr long long oneDay = 86400;
  const long long before = offsetAt(zone, wall - oneDay), after = offsetAt(zone, wall + oneDay);
  for (const long long offset : {std::max(before, after), std::min(before, after)}) {
    if (offsetAt(zone, wall - offset) == offset) return bridge::Moment(seconds(wall - offset));
  }
  return bridge::Moment(seconds(wall - before));
}

}  // namespace halvik::store
