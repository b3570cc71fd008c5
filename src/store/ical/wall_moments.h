// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bridge/wall_time.h"
#include "store/ical/ical_time.h"

namespace halvik::store {

// The moments that wall-clock times of one kind name (dates, UTC times, times in one
// TZID's zone, floating times), exactly as toMoment gives them, cheap enough to ask for
// every candidate of a rule that steps by the second.
//
// A moment takes three readings of the zone's offset, a microsecond each through libical
// (under its lock) or the C library. For a day asked about often, the offset is read once
// every half hour instead, each change found to the second between two readings, and the
// day answered from that. Two changes less than half an hour apart, which no real zone
// has, could be missed that way; a file's own zone definition may have them, and then only
// moments near them may differ from toMoment's.
class WallMoments {
 public:
  // For times of the kind, and in the zone, of `like`.
  explicit WallMoments(const StatedTime& like);
  WallMoments(const WallMoments&) = delete;
  WallMoments& operator=(const WallMoments&) = delete;

  // The moment of a wall time; a date's is that of its midnight.
  std::chrono::sys_seconds at(std::chrono::local_seconds wall);

  // Every moment given for a wall time w lies in [w - greatestOffset, w - leastOffset].
  std::chrono::seconds leastOffset() const { return leastOffset_; }
  std::chrono::seconds greatestOffset() const { return greatestOffset_; }

 private:
  struct Day {
    int asked = 0;
    // Once read: the offset from each change on, the first from the day's start.
    std::vector<std::pair<std::chrono::sys_seconds, std::chrono::seconds>> offsets;
  };
  std::chrono::seconds offsetAt(std::chrono::sys_seconds moment);
  void readDay(std::chrono::sys_days day, Day& into);

  StatedTime::Kind kind_;
  bridge::UtcOffsetAt read_;   // the zone's own offsets
  bridge::UtcOffsetAt cached_;  // the same through the days read
  std::unordered_map<std::int64_t, Day> days_;
  // The days asked last: a moment asks about three in turn, the next moment the same three.
  struct Recent {
    std::int64_t index;
    Day* day;
  };
  std::array<Recent, 4> recent_{};
  std::size_t nextRecent_ = 0;
  std::chrono::seconds leastOffset_{0}, greatestOffset_{0};
};

}  // namespace halvik::store
