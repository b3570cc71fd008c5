// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <libical/ical.h>

#include "bridge/limits.h"
#include "bridge/store_types.h"
#include "store/ical/item_limits.h"
#include "store/vdir/file_events.h"
#include "store/vdir/item_reading.h"

namespace halvik::store {

// The occurrences of the file's events that overlap [from, to), recurrences expanded
// (RRULE, RDATE, EXDATE) and instances replaced by their RECURRENCE-ID overrides: the
// earliest `maxEvents` of them by start, and for equal starts in the file's order, since no
// answer holds more. Held to that many as they are found, so that neither the time nor the
// memory a file costs grows with the occurrences it has. None when expanding the file's
// recurrences would take more steps than `limits` allow: over a wider span a file may cost
// more steps than over a narrower one.
std::optional<FileEvents> eventsWithinBudget(icalcomponent* calendar, const ItemSource& source, bridge::Moment from,
                                             bridge::Moment to, const ItemLimits& limits,
                                             std::size_t maxEvents = bridge::maxItems);

// The same events, or none at all when the expansion is over budget.
std::vector<bridge::Event> eventsInCalendar(icalcomponent* calendar, const ItemSource& source, bridge::Moment from,
                                            bridge::Moment to, long maxExpansionSteps,
                                            std::size_t maxEvents = bridge::maxItems);

}  // namespace halvik::store
