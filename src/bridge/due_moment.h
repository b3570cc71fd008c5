// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include "bridge/moment.h"
#include "bridge/store_types.h"
#include "bridge/time_zones.h"

namespace halvik::bridge {

// The moment that due components name in the Gregorian calendar: in their own time zone
// when `zones` knows it, else in the system's current time zone. Out-of-range fields
// carry over as a calendar does (month 13 is January of the next year, day 40 runs into the
// next month). None when year, month or day is missing or the date is beyond reach.
std::optional<Moment> momentFromComponents(const DueComponents& components, const TimeZones& zones);

// The same components with month, day, hour and minute carried into range as above, for a
// store that can only keep real dates; none when they name no date.
std::optional<DueComponents> normalisedComponents(const DueComponents& components);

}  // namespace halvik::bridge
