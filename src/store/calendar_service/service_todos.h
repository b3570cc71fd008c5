// SPDX-License-Identifier: MIT
#pragma once

#include <libecal/libecal.h>

#include <optional>
#include <string>
#include <vector>

#include "bridge/store_types.h"

namespace halvik::store {

// A to-do as one task list of the service holds it.
struct ServiceTodo {
  std::string list;  // the task list's identifier
  std::string uid;
  std::string created;  // see createdText
  // The to-do's iCalendar text as it was read, when asked for: a later read that gives
  // other text means another client changed it in between.
  std::string text;
  // What the files' store would read from the same text: title, done state and date, due
  // date in the zone the list states for it, alarms keyed by their place among the to-do's
  // alarms. Its identifier is the UID.
  bridge::Reminder reminder;
};

// The to-dos of a task list that `query` (see service_queries.h) selects; overrides of
// single occurrences of a repeating to-do are not to-dos of their own. None when the list
// could not be searched.
std::optional<std::vector<ServiceTodo>> todosIn(ECalClient* client, const std::string& list, const std::string& query,
                                                bool withText);

// The to-do with this UID in the list, with its text; none when the list holds none.
std::optional<ServiceTodo> todoIn(ECalClient* client, const std::string& list, const std::string& uid);

}  // namespace halvik::store
