// SPDX-License-Identifier: MIT
#include "store/ical/wall_moments.h"

#include <algorithm>
#include <ctime>
#include <mutex>
#include <optional>

#include "store/zones/system_zones.h"

namespace halvik::store {
namespace {

using namespace std::chrono;

// No clock is further from UTC than this (the C library's zone files keep within 26 hours).
constexpr seconds widestLocalOffset = hours(26);

// A day is read in full once asked this often: rules that step by days ask each day a few
// times only, and reading one costs some fifty offsets.
constexpr int askedBeforeRead = 8;
constexpr minutes readingStep(30);
// Days kept at most; a long rule moves on and leaves the earlier ones behind.
constexpr std::size_t daysKept = 4096;

// The least and greatest offset a zone's definition names: libical gives no other (and
// none, 0, only for a zone without any).
std::pair<seconds, seconds> offsetRange(icaltimezone* zone) {
  std::lock_guard guard(zoneLock());
  std::optional<int> least, greatest;
  icalcomponent* definition = icaltimezone_get_component(zone);
  for (icalcomponent* observance = definition ? icalcomponent_get_first_component(definition, ICAL_ANY_COMPONENT) : nullptr;
       observance != nullptr; observance = icalcomponent_get_next_component(definition, ICAL_ANY_COMPONENT)) {
    for (icalproperty* p = icalcomponent_get_first_property(observance, ICAL_ANY_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(observance, ICAL_ANY_PROPERTY)) {
      int offset = 0;
      if (icalproperty_isa(p) == ICAL_TZOFFSETFROM_PROPERTY) offset = icalproperty_get_tzoffsetfrom(p);
      else if (icalproperty_isa(p) == ICAL_TZOFFSETTO_PROPERTY) offset = icalproperty_get_tzoffsetto(p);
      if (icalproperty_isa(p) != ICAL_TZOFFSETFROM_PROPERTY && icalproperty_isa(p) != ICAL_TZOFFSETTO_PROPERTY) continue;
      least = std::min(least.value_or(offset), offset);
      greatest = std::max(greatest.value_or(offset), offset);
    }
  }
  return {seconds(least.value_or(0)), seconds(greatest.value_or(0))};
}

}  // namespace

WallMoments::WallMoments(const StatedTime& like) : kind_(like.kind) {
  switch (kind_) {
    case StatedTime::Kind::utc:
      return;
    case StatedTime::Kind::zoned: {
      icaltimezone* zone = like.zone;
      read_ = [zone](sys_seconds at) {
        std::lock_guard guard(zoneLock());
        return zoneOffsetAt(zone, at);
      };
      std::tie(leastOffset_, greatestOffset_) = offsetRange(zone);
      break;
    }
    case StatedTime::Kind::date:
    case StatedTime::Kind::floating:
      tzset();  // as momentOfLocalWallTime does for each moment
      read_ = bridge::localUtcOffsetAt;
      leastOffset_ = -widestLocalOffset;
      greatestOffset_ = widestLocalOffset;
      break;
  }
  cached_ = [this](sys_seconds at) { return offsetAt(at); };
}

sys_seconds WallMoments::at(local_seconds wall) {
  if (kind_ == StatedTime::Kind::utc) return sys_seconds(wall.time_since_epoch());
  if (kind_ == StatedTime::Kind::date) wall = floor<days>(wall);
  return bridge::momentOfWallTime(wall, cached_);
}

seconds WallMoments::offsetAt(sys_seconds moment) {
  const sys_days dayStart = floor<days>(moment);
  const std::int64_t index = dayStart.time_since_epoch().count();
  Day* found = nullptr;
  for (const Recent& r : recent_) {
    if (r.day != nullptr && r.index == index) found = r.day;
  }
  if (found == nullptr) {
    if (days_.size() >= daysKept) {
      days_.clear();
      recent_ = {};
    }
    found = &days_[index];
    recent_[nextRecent_++ % recent_.size()] = {index, found};
  }
  Day& day = *found;
  if (day.offsets.empty() && ++day.asked >= askedBeforeRead) readDay(dayStart, day);
  if (day.offsets.empty()) return read_(moment);
  const auto after = std::upper_bound(day.offsets.begin(), day.offsets.end(), moment,
                                      [](sys_seconds t, const auto& change) { return t < change.first; });
  return std::prev(after)->second;
}

void WallMoments::readDay(sys_days dayStart, Day& into) {
  const sys_seconds first(dayStart);
  seconds offset = read_(first);
  into.offsets.emplace_back(first, offset);
  for (sys_seconds at = first; at < first + days(1); at += readingStep) {
    const sys_seconds next = at + readingStep;
    const seconds nextOffset = read_(next);
    if (nextOffset == offset) continue;
    // The first second of the new offset, between the two readings.
    sys_seconds before = at, after = next;
    while (after - before > seconds(1)) {
      const sys_seconds middle = before + (after - before) / 2;
      (read_(middle) == offset ? before : after) = middle;
    }
    if (after < first + days(1)) into.offsets.emplace_back(after, read_(after));
    offset = nextOffset;
  }
}

}  // namespace halvik::store
