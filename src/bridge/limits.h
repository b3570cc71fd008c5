// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

namespace halvik::bridge {

inline constexpr std::size_t maxRequestBytes = 65536;  // bytes of the request line
inline constexpr std::size_t maxItems = 500;           // reminders or events considered
inline constexpr std::size_t maxTitle = 300;           // characters of any cleaned text
inline constexpr std::size_t maxLocation = 200;        // characters of an event's location
inline constexpr std::size_t maxUrl = 2048;            // characters of an event's link

}  // namespace halvik::bridge
