// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "bridge/moment.h"

namespace halvik::bridge {

// A time as a wall clock in the Gregorian calendar shows it, every field within its range
// (month 1 to 12, day within the month, hour 0 to 23, minute 0 to 59).
struct WallClock {
  int year = 1970;
  unsigned month = 1, day = 1;
  int hour = 0, minute = 0;
};

// The platform's rules for named time zones: the one thing the bridge needs from them.
class TimeZones {
 public:
  TimeZones() = default;
  TimeZones(const TimeZones&) = delete;
  TimeZones& operator=(const TimeZones&) = delete;
  virtual ~TimeZones() = default;

  // The moment at which clocks in the zone `name` show `time`. Names are those that
  // calendar files carry: "Europe/Berlin", "UTC", or a zone name after a vendor prefix such
  // as "/example.org/Europe/Berlin". A time the zone shows twice (clocks turned back) names
  // its first occurrence; a time the zone skips (clocks turned forward) moves forward by the
  // length of the gap, so 02:30 on a day whose clocks jump from 02:00 to 03:00 names the
  // moment the clocks show 03:30. None when the platform knows no zone of that name; the
  // caller then reads the time in the user's current zone. Answers at once, on the calling
  // thread; may be called from several threads at the same time.
  virtual std::optional<Moment> momentAt(const std::string& name, const WallClock& time) const = 0;
};

}  // namespace halvik::bridge
