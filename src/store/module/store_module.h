// SPDX-License-Identifier: MIT
#pragma once

#include "bridge/calendar_store.h"
#include "bridge/time_zones.h"
#include "shared/later_work.h"

namespace halvik::store {

// What a loadable store module hands out: its store and the time zones it reads with, both
// made on the first call and living until the process ends. A module holds the libraries
// its store needs (libical for the files, GLib and the calendar service's client libraries
// for the service), so that a bridge that answers without them never loads them.
struct StoreModule {
  bridge::CalendarStore* store;
  const bridge::TimeZones* zones;
  // Whether the store has something to show on this machine as it is now, asked without
  // waiting on anything slow; null for a store that always has.
  bool (*present)();
};

// The name under which every store module exports its one function.
inline constexpr const char* storeModuleEntry = "halvik_store_module";
// `later` is where the module's store hands work that can wait until the answer is out (the
// cache's write, see CacheSettings::later); it is taken on the first call.
using StoreModuleEntry = StoreModule (*)(const LaterWork& later);

// The modules' file names; they lie next to the bridge's executable.
inline constexpr const char* icalModuleFile = "halvik-eventkit-ical.so";
inline constexpr const char* calendarServiceModuleFile = "halvik-eventkit-calendar-service.so";

}  // namespace halvik::store
