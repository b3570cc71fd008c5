// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "store/cache/cache_identity.h"

namespace halvik::store {

// The cache identity of the reader that parses item files: besides what every reader checks,
// the iCalendar library this process loaded, wherever the loader found it.
CacheIdentity icalCacheIdentity(const std::string& kindFolder);

}  // namespace halvik::store
