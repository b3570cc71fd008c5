// SPDX-License-Identifier: MIT
#include "store/zones/system_zones.h"

#include <unordered_map>

namespace halvik::store {

std::mutex& zoneLock() {
  static std::mutex lock;
  return lock;
}

icaltimezone* systemZone(const std::string& name) {
  static std::unordered_map<std::string, icaltimezone*> known;
  std::lock_guard guard(zoneLock());
  const auto found = known.find(name);
  if (found != known.end()) return found->second;
  icaltimezone* zone = nullptr;
  if (name == "UTC" || name == "Etc/UTC" || name == "GMT") zone = icaltimezone_get_utc_timezone();
  if (zone == nullptr) zone = icaltimezone_get_builtin_timezone(name.c_str());
  if (zone == nullptr) zone = icaltimezone_get_builtin_timezone_from_tzid(name.c_str());
  known.emplace(name, zone);
  return zone;
}

void prepareZones() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::lock_guard guard(zoneLock());
    icaltimezone_get_utc_timezone();
    icaltimezone_get_builtin_timezones();
  });
}

}  // namespace halvik::store
