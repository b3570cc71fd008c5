// SPDX-License-Identifier: MIT
// Stands in for the platform SDK's availability header on builds that are not for Apple
// platforms; never used on a Mac. It turns the documented API_AVAILABLE(macos(x.y)) and
// API_DEPRECATED(message, macos(x.y, z.w)) into the compiler's own availability attribute, so
// declarations keep the versions they were introduced and deprecated in.
#pragma once

#ifndef API_AVAILABLE
#define HALVIK_STANDIN_AVAILABLE_macos(version) availability(macos, introduced = version)
#define API_AVAILABLE(platform) __attribute__((HALVIK_STANDIN_AVAILABLE_##platform))
#endif

#ifndef API_DEPRECATED
#define HALVIK_STANDIN_DEPRECATED_macos(introducedIn, deprecatedIn) \
  availability(macos, introduced = introducedIn, deprecated = deprecatedIn)
#define API_DEPRECATED(message, platform) __attribute__((HALVIK_STANDIN_DEPRECATED_##platform))
#endif
