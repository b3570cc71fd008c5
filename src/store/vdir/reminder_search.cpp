// SPDX-License-Identifier: MIT
#include "store/vdir/reminder_search.h"

#include <algorithm>
#include <thread>

#include "bridge/limits.h"

namespace halvik::store {
namespace {

bool inChoice(const std::string& calendarIdentifier, const bridge::CalendarStore::CalendarChoice& choice) {
  return !choice || std::any_of(choice->begin(), choice->end(), [&](const bridge::Calendar& c) {
    return c.identifier == calendarIdentifier;
  });
}

}  // namespace

ReminderFilter openReminders() {
  return [](const bridge::Reminder& r) { return !r.completed; };
}

ReminderFilter remindersCompletedSince(bridge::Moment since) {
  return [since](const bridge::Reminder& r) { return r.completed && r.completionDate && *r.completionDate >= since; };
}

void searchReminders(const RemindersReading& reading, bridge::CalendarStore::CalendarChoice lists,
                     ReminderFilter keep, bridge::CalendarStore::RemindersFound found) {
  std::thread([reminders = reading, lists = std::move(lists), keep = std::move(keep),
               found = std::move(found)] {
    // An answer shows the first reminders a search gives, in the store's order, and never
    // more than its limit: the rest would be copied only to be dropped.
    std::vector<bridge::Reminder> kept;
    kept.reserve(std::min(reminders.get().size(), bridge::maxItems));
    for (const FoundTodo& todo : reminders.get()) {
      if (kept.size() == bridge::maxItems) break;
      const bridge::Reminder& r = todo.reminder;
      if (inChoice(r.calendarIdentifier, lists) && keep(r)) kept.push_back(r);
    }
    found(std::move(kept));
  }).detach();
}

}  // namespace halvik::store
