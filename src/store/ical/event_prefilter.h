// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string_view>

#include "bridge/moment.h"

namespace halvik::store {

// True when a file's raw text plainly holds no event that can overlap [from, to), so that it
// need not be parsed: nothing recurs, and either every DTSTART lies after the window or every
// DTEND (with no DURATION) lies before it. Dates are compared with two days to spare, more
// than any time zone, the file's own included, is away from UTC. It says false for a file
// with any line it does not fully understand, so whether a file is passed over never
// changes an answer.
bool clearlyOutsideWindow(std::string_view text, bridge::Moment from, bridge::Moment to);

// The dates a file's raw text plainly holds, read once and asked about several windows.
struct PlainDates {
  long earliestStart, latestStart, latestEnd;  // YYYYMMDD
  bool hasDuration;
  // As clearlyOutsideWindow says of the text.
  bool clearlyOutside(bridge::Moment from, bridge::Moment to) const;
};
// None where clearlyOutsideWindow would say false for every window.
std::optional<PlainDates> plainDatesOf(std::string_view text);

}  // namespace halvik::store
