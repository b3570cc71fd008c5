// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>

namespace halvik::bridge {

// The UTC offset that a time zone has at a moment (positive east of Greenwich).
using UtcOffsetAt = std::function<std::chrono::seconds(std::chrono::sys_seconds)>;

// The moment that a wall-clock time names in a zone, the same on every run and thread.
// A time the clocks show twice, when they are put back, is its first occurrence; a time
// they skip, when they are put forward, is read with the offset from before the change, so
// it lands as far past the change as it lies past the skipped hour's start: 02:30 on a
// night that jumps from 02:00 to 03:00 is 03:30 of the new offset.
std::chrono::sys_seconds momentOfWallTime(std::chrono::local_seconds wall, const UtcOffsetAt& offsetAt);

// The same in the system's current time zone (TZ, else the system's setting).
std::chrono::sys_seconds momentOfLocalWallTime(std::chrono::local_seconds wall);

// The UTC offset of the system's current time zone at a moment, as momentOfLocalWallTime
// reads it; TZ is taken as tzset() last read it, so a caller asking often calls that once.
std::chrono::seconds localUtcOffsetAt(std::chrono::sys_seconds moment);

// What the clocks of the system's current time zone show at a moment.
std::chrono::local_seconds localWallTimeOf(std::chrono::sys_seconds moment);

}  // namespace halvik::bridge
