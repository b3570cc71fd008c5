// SPDX-License-Identifier: MIT
#include "store/vdir/reminder_search.h"

#include <algorithm>
#include <thread>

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
    std::vector<bridge::Reminder> kept;
    kept.reserve(reminders.get().size());
    for (const FoundTodo& todo : reminders.get()) {
      const bridge::Reminder& r = todo.reminder;
      if (inChoice(r.calendarIdentifier, lists) && keep(r)) kept.push_back(r);
    }
    found(std::move(kept));
  }).detach();
}

}  // namespace halvik::store
