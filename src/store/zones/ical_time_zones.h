// SPDX-License-Identifier: MIT
#pragma once

#include "bridge/time_zones.h"

namespace halvik::store {

// The system's time zones as libical knows them.
class IcalTimeZones : public bridge::TimeZones {
 public:
  std::optional<bridge::Moment> momentAt(const std::string& name,
                                         const bridge::WallClock& time) const override;
};

}  // namespace halvik::store
