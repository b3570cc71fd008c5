// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "bridge/time_zones.h"

namespace halvik::store {

// Time zones as plain data for tests: each zone a test names keeps one offset from UTC all
// year round; every other name is unknown.
class MemoryTimeZones : public bridge::TimeZones {
 public:
  MemoryTimeZones() = default;
  explicit MemoryTimeZones(std::map<std::string, std::chrono::minutes> offsets)
      : offsets(std::move(offsets)) {}

  std::optional<bridge::Moment> momentAt(const std::string& name,
                                         const bridge::WallClock& time) const override {
    using namespace std::chrono;
    const auto found = offsets.find(name);
    if (found == offsets.end()) return std::nullopt;
    const sys_days date{year_month_day{year(time.year), month(time.month), day(time.day)}};
    return date + hours(time.hour) + minutes(time.minute) - found->second;
  }

  std::map<std::string, std::chrono::minutes> offsets;  // east of UTC is positive
};

}  // namespace halvik::store
