// SPDX-License-Identifier: MIT
#include "store/default_store.h"
#include "store/eventkit/eventkit_store.h"
#include "store/eventkit/foundation_time_zones.h"

namespace halvik::store {

std::unique_ptr<bridge::CalendarStore> makeDefaultStore() {
  return std::make_unique<EventKitStore>();
}

std::unique_ptr<bridge::TimeZones> makeDefaultTimeZones() {
  return std::make_unique<FoundationTimeZones>();
}

// The platform's store keeps nothing of its own between runs.
std::function<void()> takeWorkAfterAnswer() { return {}; }

}  // namespace halvik::store
