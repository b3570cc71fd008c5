// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "bridge/calendar_store.h"
#include "bridge/time_zones.h"

namespace halvik::store {

// The store the bridge answers from on this platform.
std::unique_ptr<bridge::CalendarStore> makeDefaultStore();

// The time-zone rules of this platform.
std::unique_ptr<bridge::TimeZones> makeDefaultTimeZones();

}  // namespace halvik::store
