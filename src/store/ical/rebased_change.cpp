// SPDX-License-Identifier: MIT
#include "store/ical/rebased_change.h"

#include <algorithm>

namespace halvik::store {
namespace {

bool sameDue(const std::optional<bridge::DueComponents>& a, const std::optional<bridge::DueComponents>& b) {
  // Two missing due dates are equal, one missing is a difference; past this line both hold values,
  // so the dereferences are valid.
  if (!a || !b) return a.has_value() == b.has_value();
  return a->year == b->year && a->month == b->month && a->day == b->day && a->hour == b->hour &&
         a->minute == b->minute && a->timeZone == b->timeZone;
}

bool sameAlarms(const std::vector<bridge::Alarm>& a, const std::vector<bridge::Alarm>& b) {
  // Compared pairwise with both ends given: lists of different length differ, and so do the same
  // alarms in another order.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const bridge::Alarm& x, const bridge::Alarm& y) {
    return x.absoluteDate == y.absoluteDate && x.relativeOffset == y.relativeOffset && x.storeKey == y.storeKey;
  });
}

}  // namespace

std::optional<bridge::Reminder> rebasedChange(const bridge::Reminder& before, const bridge::Reminder& after,
                                              const bridge::Reminder& current) {
  bridge::Reminder rebased = current;
  rebased.identifier = after.identifier;
  if (after.title != before.title) rebased.title = after.title;
  // The flag and its date move together, so one writer's flag is not paired with the other's date.
  if (after.completed != before.completed) {
    rebased.completed = after.completed;
    rebased.completionDate = after.completionDate;
  }
  // Replaced whole: if the change moved the day and the other writer the hour, the other writer's
  // hour is lost.
  if (!sameDue(after.due, before.due)) rebased.due = after.due;
  // With A before and A, B after, a current list of A becomes A, B; a current list of C gives
  // none.
  if (!sameAlarms(after.alarms, before.alarms)) {
    // Alarms are known by their place in the file, which the other writer may have changed.
    if (!sameAlarms(current.alarms, before.alarms)) return std::nullopt;
    rebased.alarms = after.alarms;
  }
  return rebased;
}

}  // namespace halvik::store
