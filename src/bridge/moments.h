// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "bridge/answer.h"
#include "bridge/moment.h"

namespace halvik::bridge {

// Reads an RFC 3339 internet date-time with a zone ("2026-11-22T09:30:00Z",
// "2026-11-22T09:30:00.250+01:00"). None for anything else: a day alone, no zone, out of
// range fields.
std::optional<Moment> parseInternetDateTime(const std::string& text);

// The moment under `key`, or none when it is absent, not a string, longer than 40
// characters or not an internet date-time. Never fails: each caller decides.
std::optional<Moment> date(const std::string& key, const Json& request);

// A moment in UTC with whole seconds and Z: always of the form 2026-11-22T08:30:00Z for
// four-digit years. Fractions are dropped, never rounded up.
std::string isoOut(Moment moment);

// The day on which the moment falls in the system's current time zone, as 2026-03-05, in
// the Gregorian calendar with ASCII digits whatever the user's locale.
std::string dayFormat(Moment moment);

}  // namespace halvik::bridge
