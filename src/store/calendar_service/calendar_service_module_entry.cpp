// SPDX-License-Identifier: MIT
// The one symbol the calendar service's store module exports; everything else in it stays
// hidden, so that it neither clashes with the bridge's own copies nor costs the loader
// lookups.
#include "store/calendar_service/calendar_service_store.h"
#include "store/calendar_service/glib_silence.h"
#include "store/module/store_module.h"
#include "store/zones/ical_time_zones.h"

extern "C" __attribute__((visibility("default"))) halvik::store::StoreModule halvik_store_module(
    const halvik::LaterWork&) {
  using namespace halvik::store;
  // Its store keeps nothing between runs, and leaves nothing for later.
  silenceGlib();
  // Never destroyed: the bridge ends without exit-time destructors, and a reminder search
  // may still be running on a thread of its own when it does.
  static CalendarServiceStore* const store =
      new CalendarServiceStore([] { return CalendarService::connect(ServiceTimeouts{}); });
  static const IcalTimeZones* const zones = new IcalTimeZones();
  return {store, zones, [] { return CalendarService::registryOnSessionBus(); }};
}
