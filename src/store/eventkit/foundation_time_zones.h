// SPDX-License-Identifier: MIT
#pragma once

#include "bridge/time_zones.h"

namespace halvik::store {

// The platform's time-zone rules, read through Foundation's NSTimeZone. Plain C++ to its
// users; the implementation is in foundation_time_zones.mm.
class FoundationTimeZones : public bridge::TimeZones {
 public:
  std::optional<bridge::Moment> momentAt(const std::string& name,
                                         const bridge::WallClock& time) const override;
};

}  // namespace halvik::store
