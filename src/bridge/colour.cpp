// SPDX-License-Identifier: MIT
#include "bridge/colour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace halvik::bridge {
namespace {

// Halves round up, as std::round does for these positive values; done by hand so that the
// bridge needs nothing from the maths library, which it would otherwise load on every start.
int toByte(double component) {
  if (component <= 0) return 0;
  const double scaled = std::min(component, 1.0) * 255;
  const int whole = static_cast<int>(scaled);
  return scaled - whole >= 0.5 ? whole + 1 : whole;
}

}  // namespace

std::optional<std::vector<double>> toSrgb(const Colour& colour) {
  switch (colour.space) {
    case Colour::Space::srgb:
      return colour.components;
    case Colour::Space::grey: {
      if (colour.components.empty()) return std::vector<double>{};
      const double white = colour.components[0];
      std::vector<double> rgb{white, white, white};
      if (colour.components.size() > 1) rgb.push_back(colour.components[1]);
      return rgb;
    }
    case Colour::Space::other:
      break;
  }
  return std::nullopt;
}

std::optional<std::string> hex(const std::optional<Colour>& colour) {
  if (!colour) return std::nullopt;
  const auto components = toSrgb(*colour);
  if (!components || components->size() < 3) return std::nullopt;
  // A component that is not a number gives no colour at all rather than a made-up one.
  for (std::size_t i = 0; i < 3; ++i) {
    if (std::isnan((*components)[i])) return std::nullopt;
  }
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", toByte((*components)[0]),
                toByte((*components)[1]), toByte((*components)[2]));
  return std::string(text);
}

}  // namespace halvik::bridge
