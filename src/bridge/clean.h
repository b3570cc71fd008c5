// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

namespace halvik::bridge {

// Store text made fit for an answer: every control or format character (Unicode Cc, Cf)
// becomes one space, white space (Z, U+000A to U+000D, U+0085) is trimmed at both ends, and
// the text is cut to `maxTitle` characters. In that order: a cut right after a space keeps
// it, and inner runs of spaces stay.
std::string clean(const std::optional<std::string>& text);

}  // namespace halvik::bridge
