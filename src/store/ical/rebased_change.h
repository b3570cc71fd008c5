// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include "bridge/store_types.h"

namespace halvik::store {

// A change that was made to `before` (giving `after`) made instead to `current`, the newer
// version of the same reminder that another writer saved in between: the fields the change
// set take its values, every other field keeps the newer version's. None when the change
// no longer means anything: it adds or removes alarms, and the alarms are no longer the ones
// it was made from.
std::optional<bridge::Reminder> rebasedChange(const bridge::Reminder& before, const bridge::Reminder& after,
                                              const bridge::Reminder& current);

}  // namespace halvik::store
