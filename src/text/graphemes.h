// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace halvik::text {

// User-perceived characters are extended grapheme clusters. Both functions expect
// well-formed UTF-8 (see valid_utf8.h); an ill-formed byte counts as one character.

std::size_t countCharacters(std::string_view text);

// The first `limit` characters of the text; a cluster is never split.
std::string firstCharacters(std::string_view text, std::size_t limit);

}  // namespace halvik::text
