// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace halvik::bridge {

using Json = nlohmann::json;

// The line that ends a run and the exit status that goes with it.
struct WrittenAnswer {
  std::string line;  // includes the final line feed
  int exitStatus = 0;
};

// Written when an answer cannot be serialised. A constant, never produced by the writer.
inline constexpr const char* fallbackLine =
    "{\"v\":1,\"ok\":false,\"error\":{\"code\":\"failed\",\"message\":\"The answer could not "
    "be written\"}}\n";

// Adds "v" and serialises: compact, '/' escaped as "\/", non-ASCII as raw UTF-8. Gives the
// fallback line with status 1 when the answer holds text that is not UTF-8.
WrittenAnswer write(Json answer);
// A success answer: "ok" true among the operation's keys.
WrittenAnswer ok(Json answer);
// An error answer with exactly "code" and "message", whatever the operation had built.
WrittenAnswer failAnswer(const std::string& code, const std::string& message);

}  // namespace halvik::bridge
