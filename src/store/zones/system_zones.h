// SPDX-License-Identifier: MIT
#pragma once

#include <mutex>
#include <string>

#include <libical/ical.h>

namespace halvik::store {

// libical loads and expands time zones lazily and shares them between threads without
// locking, so every use of a zone goes through this one lock.
std::mutex& zoneLock();

// The system's zone of this name ("Europe/Berlin", "UTC", or a TZID with a vendor prefix
// such as "/example.org/Europe/Berlin"), or null; null too for a name that could lead out of
// the zone folder ("../../dev/stdin"), which is never looked for. Remembered: a lookup costs more than
// reading an event, and system zones live as long as the process.
icaltimezone* systemZone(const std::string& name);

// The list of system zones that names are looked up in (zone.tab in the zone folder libical
// reads, which TZDIR may name), or empty when libical found none. Call after prepareZones.
std::string systemZoneList();

// The file of every system zone found so far in this process, one path a line: what a time
// in such a zone comes to is read from it.
std::string systemZoneFiles();

// Loads libical's table of system zones. Parsing touches it (every UTC time does), and
// libical builds it without a lock, so this runs once before files are read on several
// threads.
void prepareZones();

}  // namespace halvik::store
