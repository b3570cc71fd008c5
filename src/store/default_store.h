// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>

#include "bridge/calendar_store.h"
#include "bridge/time_zones.h"

namespace halvik::store {

// The store the bridge answers from on this platform.
std::unique_ptr<bridge::CalendarStore> makeDefaultStore();

// The time-zone rules of this platform.
std::unique_ptr<bridge::TimeZones> makeDefaultTimeZones();

// What the store left to be done once the answer is out, as one piece of work (see
// runDetached); empty when nothing is left.
std::function<void()> takeWorkAfterAnswer();

}  // namespace halvik::store
