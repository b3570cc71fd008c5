// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "bridge/calendar_store.h"
#include "store/calendar_service/calendar_service.h"
#include "store/vdir/reminder_search.h"

namespace halvik::store {

// The reminders of the chosen task lists (none: every enabled one) whose to-dos `query`
// selects and `keep` passes, in the registry's order of lists, with the identifiers the
// store gives them: the UID, or the UID qualified with its list when a list before it in
// that order, chosen or not, holds a to-do with the same UID. A list that cannot be
// searched is passed over.
std::vector<bridge::Reminder> searchTodos(CalendarService& service, const std::string& query,
                                          const bridge::CalendarStore::CalendarChoice& lists,
                                          const ReminderFilter& keep);

// The identifier of the to-do `uid` of a list qualified with that list.
std::string qualifiedTodoIdentifier(const std::string& list, const std::string& uid);

}  // namespace halvik::store
