// SPDX-License-Identifier: MIT
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>

#include "shared/later_work.h"
#include "store/default_store.h"
#include "store/module/module_file.h"
#include "store/module/module_loader.h"
#include "store/module/module_store.h"
#include "store/module/store_module.h"
#include "store/one_shot_allocator.h"
#include "store/store_choice.h"
#include "store/vdir/lazy_ical_store.h"

namespace halvik::store {
namespace {

// Keeping the cache, by the bridge's own reader or by the module's, waits for the answer.
WorkAfterAnswer& workAfterAnswer() {
  static WorkAfterAnswer* const work = new WorkAfterAnswer;
  return *work;
}

// Each module is loaded at most once, and the store and the time zones share it.
StoreModuleLoader& icalModule() {
  static StoreModuleLoader* const loader =
      new StoreModuleLoader(besideExecutable(icalModuleFile).value_or(""), workAfterAnswer().adder());
  return *loader;
}

StoreModuleLoader& calendarServiceModule() {
  static StoreModuleLoader* const loader =
      new StoreModuleLoader(besideExecutable(calendarServiceModuleFile).value_or(""));
  return *loader;
}

bool isFolder(const std::string& path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isFile(const std::string& path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The store chosen once per run. For a user of the files it costs one look at the data
// folder; only a user without one, and with the calendar service's module installed, has
// that module loaded to ask the bus.
StoreKind chosenStore() {
  static const StoreKind kind = [] {
    const char* forced = std::getenv(storeVariable);
    return chooseStore(forced ? std::optional<std::string>(forced) : std::nullopt,
                       [] { return isFolder(StoreRoot::fromEnvironment().path); },
                       [] {
                         StoreModuleLoader& service = calendarServiceModule();
                         if (!isFile(service.path())) return false;
                         const StoreModule* module = service.module();
                         return module != nullptr && module->present != nullptr && module->present();
                       });
  }();
  return kind;
}

StoreModuleLoader& chosenModule() {
  return chosenStore() == StoreKind::files ? icalModule() : calendarServiceModule();
}

}  // namespace

std::unique_ptr<bridge::CalendarStore> makeDefaultStore() {
  tuneAllocatorForOneShotRun();
  if (chosenStore() == StoreKind::calendarService) return std::make_unique<ModuleStore>(calendarServiceModule());
  StoreModuleLoader& ical = icalModule();
  auto cache = CacheSettings::fromEnvironment();
  if (cache) cache->later = workAfterAnswer().adder();
  return std::make_unique<LazyIcalStore>(StoreRoot::fromEnvironment(), ical, std::move(cache), ical.path(), [] {
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
  });
}

std::unique_ptr<bridge::TimeZones> makeDefaultTimeZones() { return std::make_unique<ModuleTimeZones>(chosenModule()); }

std::function<void()> takeWorkAfterAnswer() { return workAfterAnswer().take(); }

}  // namespace halvik::store
