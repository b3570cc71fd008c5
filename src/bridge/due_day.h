// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <optional>
#include <string>

namespace halvik::bridge {

// Year, month and day from request text such as "2026-11-22": exactly 10 characters, split
// at "-" with empty pieces dropped, pieces that are not decimal integers (an optional "+"
// and ASCII digits) dropped, and exactly three integers left. No range check: the store gets
// the numbers as they are.
std::optional<std::array<long long, 3>> dueDay(const std::string& text);

}  // namespace halvik::bridge
