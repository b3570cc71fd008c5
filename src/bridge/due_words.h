// SPDX-License-Identifier: MIT
#pragma once

#include "bridge/answer.h"
#include "bridge/store_types.h"
#include "bridge/time_zones.h"

namespace halvik::bridge {

// A reminder's due date as answer text: a moment (isoOut) when the components carry an hour,
// 0 included; a day (dayFormat) when they carry none; null when there are no components or
// they name no moment.
Json dueWords(const Reminder& reminder, const TimeZones& zones);

}  // namespace halvik::bridge
