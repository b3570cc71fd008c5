// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <libical/ical.h>

#include "bridge/moment.h"

namespace halvik::store {

// A date or date-time value as a file states it, with its zone resolved.
struct StatedTime {
  enum class Kind { date, utc, zoned, floating };
  icaltimetype time = icaltime_null_time();
  Kind kind = Kind::floating;
  icaltimezone* zone = nullptr;  // for zoned times
  std::string tzid;              // as written, for zoned times
};

// The zone a TZID names: the system's zone of that name first (even when the file embeds a
// definition: the system's is current and much cheaper), then the definition embedded in
// the file, else none (the time is then read as local time).
icaltimezone* resolveZone(const std::string& tzid, icalcomponent* calendar);

// The value of a DTSTART, DTEND, DUE, RECURRENCE-ID, EXDATE, RDATE or COMPLETED property.
std::optional<StatedTime> statedTime(icalproperty* property, icalcomponent* calendar);
StatedTime withTime(const StatedTime& like, icaltimetype time);

// The moment a stated time names. A date is midnight at its start in the user's time zone;
// floating times are in the user's time zone too. A wall time that a clock change repeats
// or skips resolves as bridge::momentOfWallTime says, whatever was converted before.
bridge::Moment toMoment(const StatedTime& time);

// The offset from UTC that the zone's clocks show at a moment. Callers hold zoneLock().
std::chrono::seconds zoneOffsetAt(icaltimezone* zone, std::chrono::sys_seconds moment);

// A moment as an iCalendar UTC date-time text, 20261122T083000Z.
std::string utcText(bridge::Moment moment);

}  // namespace halvik::store
