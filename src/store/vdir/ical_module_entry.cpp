// SPDX-License-Identifier: MIT
// The one symbol the iCalendar store's module exports; everything else in it stays hidden,
// so that it neither clashes with the bridge's own copies nor costs the loader lookups.
#include "store/module/store_module.h"
#include "store/vdir/ical_store.h"
#include "store/zones/ical_time_zones.h"

extern "C" __attribute__((visibility("default"))) halvik::store::StoreModule halvik_store_module(
    const halvik::LaterWork& later) {
  using namespace halvik::store;
  // Never destroyed: the bridge ends without exit-time destructors, and a reminder search
  // may still be running on a thread of its own when it does.
  static IcalStore* const store = [&] {
    auto cache = CacheSettings::fromEnvironment();
    if (cache) cache->later = later;
    return new IcalStore(StoreRoot::fromEnvironment(), IcalStore::systemNow, ItemLimits{}, IcalStore::defaultLockWait,
                         std::move(cache));
  }();
  static const IcalTimeZones* const zones = new IcalTimeZones();
  return {store, zones, nullptr};
}
