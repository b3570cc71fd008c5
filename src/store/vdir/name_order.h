// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace halvik::store {

// The positions of `names` in the order of their bytes (as std::string's `<` orders them).
// A store's items are listed in this order on every request: most names differ within the
// eight bytes after those all of them share, which are compared as one number before the
// rest is looked at.
std::vector<std::uint32_t> orderByName(const std::vector<std::string>& names);

}  // namespace halvik::store
