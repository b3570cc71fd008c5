// SPDX-License-Identifier: MIT
#pragma once

#include <libecal/libecal.h>

#include <string>
#include <vector>

#include "bridge/store_types.h"

namespace halvik::store {

// Every occurrence of the calendar's events that overlaps [from, to). The service finds the
// events with an occurrence near the window; each is then read with all its overrides by
// the files' reader, by the same rules as a file: recurrences expanded (with the same
// bound on what one event may cost), every time in the zone the calendar states for it,
// floating and all-day times in the user's zone. Identifiers are the events' UIDs;
// occurrences of one start come in the order their events were made.
std::vector<bridge::Event> occurrencesIn(ECalClient* client, const std::string& calendarIdentifier,
                                         bridge::Moment from, bridge::Moment to);

}  // namespace halvik::store
