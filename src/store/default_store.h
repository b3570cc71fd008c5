#pragma once

#include <memory>

#include "bridge/calendar_store.h"

namespace halvik::store {

// The store the bridge answers from on this platform.
std::unique_ptr<bridge::CalendarStore> makeDefaultStore();

}  // namespace halvik::store
