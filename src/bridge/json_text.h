// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace halvik::bridge {

// The answer's JSON text: compact, keys in the order the value holds them, '/' written as
// "\/", other non-ASCII text as raw UTF-8, control characters as the shortest escape. No
// text when a string in the value is not well-formed UTF-8. Written in one pass over the
// value, since an answer of 500 items is the larger part of a cached request's work.
std::optional<std::string> compactJsonText(const nlohmann::json& value);

}  // namespace halvik::bridge
