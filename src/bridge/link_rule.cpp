// SPDX-License-Identifier: MIT
#include "bridge/link_rule.h"

#include <algorithm>
#include <cctype>

#include "bridge/limits.h"
#include "text/graphemes.h"

namespace halvik::bridge {
namespace {

// A link is split into scheme, user and password by plain text search, and the rule then judges
// those parts in a fixed order. The splitter takes any string and leaves a part unset when it is
// absent, so the rule has to tell unset from empty.
bool isSchemeCharacter(char c, bool first) {
  const auto u = static_cast<unsigned char>(c);
  if (std::isalpha(u)) return true;
  return !first && (std::isdigit(u) || c == '+' || c == '-' || c == '.');
}

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

LinkParts linkParts(const std::string& link) {
  LinkParts parts;
  const std::size_t colon = link.find(':');
  std::size_t rest = 0;
  if (colon != std::string::npos && colon > 0) {
    bool valid = true;
    for (std::size_t i = 0; i < colon; ++i) valid = valid && isSchemeCharacter(link[i], i == 0);
    if (valid) {
      parts.scheme = link.substr(0, colon);
      rest = colon + 1;
    }
  }
  // `rest` is at most the link's length, even for "https:", so this compare cannot throw.
  if (link.compare(rest, 2, "//") != 0) return parts;
  const std::size_t authorityStart = rest + 2;
  const std::size_t authorityEnd = link.find_first_of("/?#", authorityStart);
  const std::string authority = link.substr(authorityStart, authorityEnd == std::string::npos
                                                                ? std::string::npos
                                                                : authorityEnd - authorityStart);
  const std::size_t at = authority.rfind('@');
  if (at == std::string::npos) return parts;
  const std::string userInfo = authority.substr(0, at);
  const std::size_t split = userInfo.find(':');
  // Without a ':' `split` is npos, and substr then takes the whole user information.
  parts.user = userInfo.substr(0, split);
  if (split != std::string::npos) parts.password = userInfo.substr(split + 1);
  return parts;
}

bool passesLinkRule(const std::string& link) {
  const LinkParts parts = linkParts(link);
  if (!parts.scheme) return false;
  if (lowered(*parts.scheme) != "https") return false;
  if (parts.user && !parts.user->empty()) return false;
  if (parts.password && !parts.password->empty()) return false;
  return text::countCharacters(link) <= maxUrl;
}

}  // namespace halvik::bridge
