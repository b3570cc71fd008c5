// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace halvik::text {

// The replacement character U+FFFD in UTF-8.
inline constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// Gives the bytes as well-formed UTF-8: every maximal ill-formed subsequence becomes one
// U+FFFD (the substitution that Unicode recommends), everything well-formed stays as it is.
// Outside text must go through here before anything counts, cuts or parses it.
std::string toValidUtf8(std::string_view bytes);

bool isValidUtf8(std::string_view bytes);

}  // namespace halvik::text
