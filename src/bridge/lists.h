// SPDX-License-Identifier: MIT
#pragma once

#include "bridge/answer.h"
#include "bridge/calendar_store.h"

namespace halvik::bridge {

// The first 100 calendars of the kind, in the store's order, as calendar items: "id",
// "title" (cleaned), "account" (the source title cut to 80 characters, not cleaned),
// "color", and "default": true on the default reminder list alone.
Json lists(CalendarStore& store, EntityType type);

}  // namespace halvik::bridge
