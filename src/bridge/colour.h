// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bridge/store_types.h"

namespace halvik::bridge {

// The colour's components in sRGB: an sRGB colour keeps its own, a grey becomes three equal
// ones (its alpha kept); a colour in any other space cannot be converted and gives none.
std::optional<std::vector<double>> toSrgb(const Colour& colour);

// "#rrggbb" in lower-case hexadecimal, or none when there is no colour, it cannot be
// converted, or it has fewer than three components. Each component is clamped to 0..1 and
// scaled to 255 with halves rounded away from zero.
std::optional<std::string> hex(const std::optional<Colour>& colour);

}  // namespace halvik::bridge
