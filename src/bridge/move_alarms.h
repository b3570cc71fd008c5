// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include "bridge/moment.h"
#include "bridge/store_types.h"

namespace halvik::bridge {

// Alarms that sat at the old due moment follow the due date: each absolute alarm less than
// 60 seconds from the old moment is removed and, when there is a new moment, replaced by its
// own alarm at the new one. Relative alarms never move, and nothing moves when there was no
// old due moment.
void moveAlarms(Reminder& reminder, const std::optional<Moment>& oldDue,
                const std::optional<Moment>& newDue);

}  // namespace halvik::bridge
