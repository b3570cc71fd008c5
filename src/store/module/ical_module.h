// SPDX-License-Identifier: MIT
#pragma once

#include "bridge/calendar_store.h"
#include "bridge/time_zones.h"
#include "shared/later_work.h"

namespace halvik::store {

// What the iCalendar store's loadable module hands out: the store over the user's folders
// and the system's time zones, both made on the first call and living until the process
// ends. The module holds libical and everything it pulls in, so that a bridge that answers
// without reading any item file never loads them.
struct IcalModule {
  bridge::CalendarStore* store;
  const bridge::TimeZones* zones;
};

// The name under which the module exports its one function.
inline constexpr const char* icalModuleEntry = "halvik_ical_module";
// `later` is where the module's store hands the work of keeping its cache (see
// CacheSettings::later); it is taken on the first call.
using IcalModuleEntry = IcalModule (*)(const LaterWork& later);

// The module's file name; it lies next to the bridge's executable.
inline constexpr const char* icalModuleFile = "halvik-eventkit-ical.so";

}  // namespace halvik::store
