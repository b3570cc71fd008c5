// SPDX-License-Identifier: MIT
#include "bridge/move_alarms.h"

#include <chrono>

namespace halvik::bridge {
namespace {

// Alarms near the old due moment are only counted, since each is built anew from the new moment,
// and the others are kept as they are. The new ones go behind the kept ones, so the order of
// alarms can change.
constexpr auto alarmNearness = std::chrono::seconds(60);

bool isNear(const Alarm& alarm, Moment due) {
  if (!alarm.absoluteDate) return false;
  const auto distance = *alarm.absoluteDate - due;
  // Both bounds are strict: an alarm exactly 60 seconds away stays.
  return distance < alarmNearness && distance > -alarmNearness;
}

}  // namespace

void moveAlarms(Reminder& reminder, const std::optional<Moment>& oldDue,
                const std::optional<Moment>& newDue) {
  if (!oldDue || reminder.alarms.empty()) return;
  std::vector<Alarm> kept;
  std::size_t moved = 0;
  for (const Alarm& alarm : reminder.alarms) {
    if (isNear(alarm, *oldDue)) ++moved;
    else kept.push_back(alarm);
  }
  if (newDue) {
    for (std::size_t i = 0; i < moved; ++i) kept.push_back(Alarm{*newDue, std::nullopt, std::nullopt});
  }
  reminder.alarms = std::move(kept);
}

}  // namespace halvik::bridge
