// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <future>
#include <vector>

#include "bridge/calendar_store.h"
#include "store/vdir/reminder_identifiers.h"

namespace halvik::store {

// Every reminder of every list, as one search read them, with their places (kept as they
// were read: copying them out would cost a warm run as much as decoding them did).
using RemindersReading = std::shared_future<std::vector<FoundTodo>>;

using ReminderFilter = std::function<bool(const bridge::Reminder&)>;
ReminderFilter openReminders();
ReminderFilter remindersCompletedSince(bridge::Moment since);

// Calls `found`, from a thread of its own as the platform's searches do, with the reminders
// of `reading` in the chosen lists that `keep` passes, once the reading is done: the first
// of them in the store's order, as many as an answer shows. It holds copies of all it uses,
// so it may outlive the store and the operation that started it.
void searchReminders(const RemindersReading& reading, bridge::CalendarStore::CalendarChoice lists,
                     ReminderFilter keep, bridge::CalendarStore::RemindersFound found);

}  // namespace halvik::store
