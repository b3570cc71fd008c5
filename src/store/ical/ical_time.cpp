// SPDX-License-Identifier: MIT
#include "store/ical/ical_time.h"

#include "bridge/moments.h"
#include "store/zones/system_zones.h"
#include "bridge/wall_time.h"

namespace halvik::store {

using namespace std::chrono;

// A zone found in the calendar belongs to that calendar, so the pointer must not be used after the
// calendar is freed. The lock covers only the lookup in the file's own definitions.
icaltimezone* resolveZone(const std::string& tzid, icalcomponent* calendar) {
  if (tzid.empty()) return nullptr;
  if (icaltimezone* zone = systemZone(tzid)) return zone;
  if (calendar != nullptr) {
    std::lock_guard guard(zoneLock());
    if (icaltimezone* zone = icalcomponent_get_timezone(calendar, tzid.c_str())) return zone;
  }
  return nullptr;
}

std::optional<StatedTime> statedTime(icalproperty* property, icalcomponent* calendar) {
  if (property == nullptr) return std::nullopt;
  icalvalue* value = icalproperty_get_value(property);
  if (value == nullptr) return std::nullopt;
  icaltimetype time = icaltime_null_time();
  const icalvalue_kind kind = icalvalue_isa(value);
  if (kind == ICAL_DATE_VALUE) {
    time = icalvalue_get_date(value);
  } else if (kind == ICAL_DATETIME_VALUE) {
    time = icalvalue_get_datetime(value);
  } else if (kind == ICAL_DATETIMEPERIOD_VALUE) {
    const icaldatetimeperiodtype period = icalvalue_get_datetimeperiod(value);
    // This kind holds either a time or a period; a null time means it is a period, and its start
    // is taken.
    time = icaltime_is_null_time(period.time) ? period.period.start : period.time;
  } else if (kind == ICAL_PERIOD_VALUE) {
    time = icalvalue_get_period(value).start;
  } else {
    return std::nullopt;
  }
  // Null or invalid times end here, so toMoment can build a calendar date from what is returned.
  if (icaltime_is_null_time(time) || !icaltime_is_valid_time(time)) return std::nullopt;
  StatedTime stated;
  if (time.is_date) {
    // The order decides: a date has no zone, and a UTC time stays UTC even if the property carries
    // a TZID. With neither a TZID nor UTC, the kind keeps its default, floating.
    stated.kind = StatedTime::Kind::date;
  } else if (icaltime_is_utc(time)) {
    stated.kind = StatedTime::Kind::utc;
  } else if (icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER)) {
    stated.tzid = icalparameter_get_tzid(tzid) ? icalparameter_get_tzid(tzid) : "";
    stated.zone = resolveZone(stated.tzid, calendar);
    // A TZID that resolves to no zone makes the time floating, though its text stays in tzid.
    stated.kind = stated.zone ? StatedTime::Kind::zoned : StatedTime::Kind::floating;
  }
  time.zone = nullptr;  // the kind says how to read it; libical must not convert on its own
  stated.time = time;
  return stated;
}

// Gives another time the kind, zone and TZID of `like`. The date flag is set to match the kind,
// whatever the argument carried.
StatedTime withTime(const StatedTime& like, icaltimetype time) {
  StatedTime stated = like;
  time.zone = nullptr;
  time.is_date = like.kind == StatedTime::Kind::date;
  stated.time = time;
  return stated;
}

// The offset is positive east of UTC, so a zone one hour ahead gives 3600. The daylight flag is
// filled in by the call and not used.
seconds zoneOffsetAt(icaltimezone* zone, sys_seconds moment) {
  icaltimetype utc = icaltime_from_timet_with_zone(static_cast<time_t>(moment.time_since_epoch().count()), 0,
                                                   icaltimezone_get_utc_timezone());
  int daylight = 0;
  return seconds(icaltimezone_get_utc_offset_of_utc_time(zone, &utc, &daylight));
}

// libical's own conversion settles a repeated hour on its second occurrence and moves a
// skipped one backwards; the zone's offsets are read here and resolved by the one rule
// that floating times follow too.
bridge::Moment toMoment(const StatedTime& stated) {
  const icaltimetype& t = stated.time;
  const local_days date(year_month_day(year(t.year), month(static_cast<unsigned>(t.month)),
                                       day(static_cast<unsigned>(t.day))));
  // Dates return before the clock fields are read, so leftover hours in a date cannot move it off
  // midnight.
  if (stated.kind == StatedTime::Kind::date) return bridge::momentOfLocalWallTime(date);
  const local_seconds wall = date + hours(t.hour) + minutes(t.minute) + seconds(t.second);
  switch (stated.kind) {
    case StatedTime::Kind::utc:
      // The wall time already is UTC, so its count since the epoch is relabelled and not shifted.
      return sys_seconds(wall.time_since_epoch());
    case StatedTime::Kind::zoned: {
      // The lock is held for the whole resolution, since the callback calls zoneOffsetAt, which
      // needs it.
      std::lock_guard guard(zoneLock());
      return bridge::momentOfWallTime(wall, [&](sys_seconds at) { return zoneOffsetAt(stated.zone, at); });
    }
    case StatedTime::Kind::date:
    case StatedTime::Kind::floating:
      break;
  }
  return bridge::momentOfLocalWallTime(wall);
}

// The answer form without its separators: 2026-11-22T08:30:00Z becomes 20261122T083000Z.
std::string utcText(bridge::Moment moment) {
  std::string text = bridge::isoOut(moment);
  // Only the separators go; T, Z and anything else isoOut writes stay.
  std::erase_if(text, [](char c) { return c == '-' || c == ':'; });
  return text;
}

}  // namespace halvik::store
