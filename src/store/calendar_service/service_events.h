// SPDX-License-Identifier: MIT
#pragma once

#include <libecal/libecal.h>

#include <string>
#include <vector>

#include "bridge/store_types.h"

namespace halvik::store {

// Every occurrence of the calendar's events that overlaps [from, to), by the same rule as
// the files' store: recurrences and their overrides expanded by the service's client
// library, each time in the zone the calendar states for it, floating and all-day times in
// the user's zone (all-day events span their days there). Identifiers are the events' UIDs;
// occurrences of one start come in the order their events were made.
std::vector<bridge::Event> occurrencesIn(ECalClient* client, const std::string& calendarIdentifier,
                                         bridge::Moment from, bridge::Moment to);

}  // namespace halvik::store
