// SPDX-License-Identifier: MIT
#include "store/zones/system_zones.h"

#include <set>
#include <unordered_map>

namespace halvik::store {
namespace {

// Under zoneLock.
std::set<std::string>& zoneFilesFound() {
  static std::set<std::string> files;
  return files;
}

// libical reads a system zone from the file named by its location in the zone folder.
void noteZoneFile(icaltimezone* zone) {
  if (zone == nullptr || zone == icaltimezone_get_utc_timezone()) return;
  const char* location = icaltimezone_get_location(zone);
  const char* folder = icaltzutil_get_zone_directory();
  if (location == nullptr || folder == nullptr || folder[0] == '\0') return;
  zoneFilesFound().insert(std::string(folder) + "/" + location);
}

}  // namespace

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
  noteZoneFile(zone);
  return zone;
}

std::string systemZoneList() {
  std::lock_guard guard(zoneLock());
  const char* folder = icaltzutil_get_zone_directory();
  return folder == nullptr || folder[0] == '\0' ? std::string() : std::string(folder) + "/zone.tab";
}

std::string systemZoneFiles() {
  std::lock_guard guard(zoneLock());
  std::string lines;
  for (const std::string& file : zoneFilesFound()) lines += file + "\n";
  return lines;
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
