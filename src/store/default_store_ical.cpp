// SPDX-License-Identifier: MIT
#include "store/default_store.h"

#include <chrono>

#include "store/module/store_module.h"
#include "store/vdir/lazy_ical_store.h"
#include "store/module/module_file.h"
#include "store/one_shot_allocator.h"

namespace halvik::store {
namespace {

// The store and the time zones share one module, loaded at most once.
StoreModuleLoader& icalModule() {
  // Allocated once and never deleted, so references to it stay valid while other statics are torn
  // down at exit. With no path beside the executable the loader is still made, with an empty one.
  static StoreModuleLoader* const loader =
      new StoreModuleLoader(besideExecutable(icalModuleFile).value_or(""));
  return *loader;
}

}  // namespace

std::unique_ptr<bridge::CalendarStore> makeDefaultStore() {
  tuneAllocatorForOneShotRun();
  return std::make_unique<LazyIcalStore>(StoreRoot::fromEnvironment(), icalModule(), CacheSettings::fromEnvironment(),
                                         icalModule().path(), [] {
    // The store gets its clock as a function; the cast drops whatever is finer than a microsecond.
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
  });
}

std::unique_ptr<bridge::TimeZones> makeDefaultTimeZones() {
  return std::make_unique<LazyTimeZones>(icalModule());
}

}  // namespace halvik::store
