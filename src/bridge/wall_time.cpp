// SPDX-License-Identifier: MIT
#include "bridge/wall_time.h"

#include <ctime>
#include <optional>

namespace halvik::bridge {

using namespace std::chrono;

// Unlike mktime, which settles a repeated hour by what its previous call saw, this reads
// only the zone's rules.
seconds localUtcOffsetAt(sys_seconds moment) {
  const auto time = static_cast<std::time_t>(moment.time_since_epoch().count());
  std::tm local{};
  if (localtime_r(&time, &local) == nullptr) return seconds(0);
  return seconds(local.tm_gmtoff);
}

sys_seconds momentOfWallTime(local_seconds wall, const UtcOffsetAt& offsetAt) {
  const sys_seconds asIfUtc(wall.time_since_epoch());
  // A day either side lies beyond every offset in use, so these are the offsets in force
  // before and after any change that the wall time may fall into.
  const seconds before = offsetAt(asIfUtc - days(1));
  const seconds after = offsetAt(asIfUtc + days(1));
  if (before == after) return asIfUtc - before;
  std::optional<sys_seconds> first;
  for (const seconds offset : {before, after}) {
    const sys_seconds candidate = asIfUtc - offset;
    if (offsetAt(candidate) == offset && (!first || candidate < *first)) first = candidate;
  }
  return first.value_or(asIfUtc - before);
}

sys_seconds momentOfLocalWallTime(local_seconds wall) {
  tzset();  // follow a changed TZ as mktime does; localtime_r alone need not
  return momentOfWallTime(wall, localUtcOffsetAt);
}

local_seconds localWallTimeOf(sys_seconds moment) {
  tzset();
  return local_seconds((moment + localUtcOffsetAt(moment)).time_since_epoch());
}

}  // namespace halvik::bridge
