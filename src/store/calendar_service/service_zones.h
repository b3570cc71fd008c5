// SPDX-License-Identifier: MIT
#pragma once

#include <libecal/libecal.h>

#include <string>

namespace halvik::store {

// The zone a TZID of the calendar names: the system's zone of that name first (the one
// files are read with too), else the definition the calendar keeps beside its items, which
// is where a zone that only a sender's calendar program knows ends up. None when neither
// knows it; the time is then read as the user's. Times read from an item carry only their
// TZID, never the zone, so every one of them is resolved here.
icaltimezone* calendarZone(ECalClient* client, const std::string& tzid);

}  // namespace halvik::store
