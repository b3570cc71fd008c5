// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

namespace halvik::bridge {

// An absolute point in time. Microseconds keep the fractions that requests may carry and
// still reach far beyond the years that four-digit dates can name.
using Moment = std::chrono::sys_time<std::chrono::microseconds>;

}  // namespace halvik::bridge
