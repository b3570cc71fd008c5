// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

#include "bridge/calendar_store.h"
#include "bridge/time_zones.h"

namespace halvik::bridge {

// How long the bridge waits for the store's callbacks. Tests shorten them; the bridge itself
// always runs with the defaults.
struct Timeouts {
  std::chrono::milliseconds accessRequest = std::chrono::seconds(170);
  std::chrono::milliseconds reminderFetch = std::chrono::seconds(15);
};

// What every operation gets besides the request.
struct BridgeContext {
  CalendarStore& store;
  const TimeZones& zones;
  Timeouts timeouts;
};

}  // namespace halvik::bridge
