// SPDX-License-Identifier: MIT
#include "bridge/due_words.h"

#include "bridge/due_moment.h"
#include "bridge/moments.h"

namespace halvik::bridge {

// Picks day or moment from the reminder's own components, because the computed moment counts a
// missing hour as 0 and cannot tell it from midnight.
Json dueWords(const Reminder& reminder, const TimeZones& zones) {
  if (!reminder.due) return nullptr;
  const std::optional<Moment> moment = momentFromComponents(*reminder.due, zones);
  if (!moment) return nullptr;
  return reminder.due->hour ? isoOut(*moment) : dayFormat(*moment);
}

}  // namespace halvik::bridge
