// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

namespace halvik::bridge {

// The parts of a link that the link rule looks at, read as RFC 3986 splits a URI.
struct LinkParts {
  std::optional<std::string> scheme;
  std::optional<std::string> user;      // none when there is no user information at all
  std::optional<std::string> password;  // none when the user information has no ':'
};

LinkParts linkParts(const std::string& link);

// A link the main application may open: a scheme that is "https" in any case, no user name,
// no password, and at most `maxUrl` characters. Checked in that order.
bool passesLinkRule(const std::string& link);

}  // namespace halvik::bridge
