// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "bridge/moment.h"

namespace halvik::store {

// Search expressions of the service (S-expressions, evaluated by the service for each item).
// To-dos not done; to-dos done at or after a moment (the service has no test for "done
// after", and gives to-dos marked done without a date too, which are left to the caller);
// items with any of these UIDs (overrides of single occurrences too); items with an
// occurrence in [first, last).
std::string openTodosQuery();
std::string todosDoneSinceQuery(bridge::Moment since);
std::string itemsWithUidsQuery(const std::vector<std::string>& uids);
std::string occurringQuery(bridge::Moment first, bridge::Moment last);

// UIDs go to the service in batches of this many, so that no expression grows without bound.
inline constexpr std::size_t uidsPerSearch = 200;

}  // namespace halvik::store
