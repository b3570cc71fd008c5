// SPDX-License-Identifier: MIT
// Stands in for the platform SDK's availability header on builds that are not for Apple
// platforms; never used on a Mac. It turns the documented API_AVAILABLE(macos(x.y)) into the
// compiler's own availability attribute, so declarations keep their introduced versions.
#pragma once

#ifndef API_AVAILABLE
#define HALVIK_STANDIN_AVAILABLE_macos(version) availability(macos, introduced = version)
#define API_AVAILABLE(platform) __attribute__((HALVIK_STANDIN_AVAILABLE_##platform))
#endif
