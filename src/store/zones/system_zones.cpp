// SPDX-License-Identifier: MIT
#include "store/zones/system_zones.h"

#include <algorithm>
#include <set>
#include <string_view>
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

// Whether a name can only lead to a file inside the zone folder. libical looks for a zone
// that its list lacks as a file of that name in the folder, so a TZID such as
// "../../dev/stdin" in a calendar someone else controls would have it read the bridge's own
// input, or wait for ever on a FIFO. Zone names are letters, digits and "_+-." in parts
// that are never "." or "..", between slashes.
bool staysInZoneFolder(std::string_view name) {
  const auto allowed = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '+' ||
           c == '-' || c == '.' || c == '/';
  };
  if (!std::all_of(name.begin(), name.end(), allowed)) return false;
  while (!name.empty()) {
    const std::size_t slash = std::min(name.find('/'), name.size());
    const std::string_view part = name.substr(0, slash);
    if (part == "." || part == "..") return false;
    name.remove_prefix(std::min(slash + 1, name.size()));
  }
  return true;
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
  if (zone == nullptr && staysInZoneFolder(name)) {
    zone = icaltimezone_get_builtin_timezone(name.c_str());
    if (zone == nullptr) zone = icaltimezone_get_builtin_timezone_from_tzid(name.c_str());
  }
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
