// SPDX-License-Identifier: MIT
#include "store/default_store.h"

#include <chrono>

#include "store/module/ical_module.h"
#include "store/vdir/lazy_ical_store.h"
#include "store/module/module_file.h"
#include "store/one_shot_allocator.h"

namespace halvik::store {
namespace {

// Keeping the cache, by the bridge's own reader or by the module's, waits for the answer.
WorkAfterAnswer& workAfterAnswer() {
  static WorkAfterAnswer* const work = new WorkAfterAnswer;
  return *work;
}

// The store and the time zones share one module, loaded at most once.
IcalModuleLoader& icalModule() {
  static IcalModuleLoader* const loader =
      new IcalModuleLoader(besideExecutable(icalModuleFile).value_or(""), workAfterAnswer().adder());
  return *loader;
}

}  // namespace

std::unique_ptr<bridge::CalendarStore> makeDefaultStore() {
  tuneAllocatorForOneShotRun();
  auto cache = CacheSettings::fromEnvironment();
  if (cache) cache->later = workAfterAnswer().adder();
  return std::make_unique<LazyIcalStore>(StoreRoot::fromEnvironment(), icalModule(), std::move(cache),
                                         icalModule().path(), [] {
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
  });
}

std::unique_ptr<bridge::TimeZones> makeDefaultTimeZones() {
  return std::make_unique<LazyTimeZones>(icalModule());
}

std::function<void()> takeWorkAfterAnswer() { return workAfterAnswer().take(); }

}  // namespace halvik::store
