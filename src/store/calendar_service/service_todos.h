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
  // When it was made (CREATED, as UTC text that sorts in time order); empty when unknown.
  std::string created;
  // The to-do's iCalendar text as it was read, when asked for: a later read that gives
  // other text means another client changed it in between.
  std::string text;
  // What the files' store would read from the same text: title, done state and date, due
  // date in the zone the list states for it, alarms keyed by their place among the to-do's
  // alarms. Its identifier is the UID.
  bridge::Reminder reminder;
};

// The to-dos of a task list that `query` (one of the service's search expressions)
// selects; overrides of single occurrences of a repeating to-do are not to-dos of their
// own. None when the list could not be searched.
std::optional<std::vector<ServiceTodo>> todosIn(ECalClient* client, const std::string& list, const std::string& query,
                                                bool withText);

// The to-do with this UID in the list, with its text; none when the list holds none.
std::optional<ServiceTodo> todoIn(ECalClient* client, const std::string& list, const std::string& uid);

// When an item of the service was made, as ServiceTodo::created gives it.
std::string createdText(icalcomponent* component);

// Search expressions: to-dos not done; to-dos done at or after a moment (those marked done
// without a date come too, and are left to the caller); to-dos with any of these UIDs.
std::string openTodosQuery();
std::string todosDoneSinceQuery(bridge::Moment since);
std::string todosWithUidsQuery(const std::vector<std::string>& uids);

}  // namespace halvik::store
