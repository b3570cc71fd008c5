// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace halvik {

// Writes all of `bytes` to the descriptor, going on after interrupted and partial writes.
// False when the descriptor takes no more.
bool writeAll(int fd, std::string_view bytes);

}  // namespace halvik
