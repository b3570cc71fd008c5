// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "bridge/store_types.h"
#include "store/ical/todo_place.h"

namespace halvik::store {

// The text of a file with the to-do at `place` changed from `before` (as read) to `after`,
// patched in place: only the lines the change touches are rewritten, so every other
// property, parameter, component, alarm and time zone stays byte for byte, whatever a parser
// would make of it. Only the alarms that `before` holds and `after` no longer holds are
// removed. None when the to-do is not in the text or the change cannot be written as iCalendar.
std::optional<std::string> patchTodo(const std::string& original, const TodoPlace& place,
                                     const bridge::Reminder& before, const bridge::Reminder& after,
                                     bridge::Moment now);

// A new file holding one to-do with the reminder's title, due date and alarms.
std::optional<std::string> newTodoText(const bridge::Reminder& reminder, const std::string& uid,
                                       bridge::Moment now);

}  // namespace halvik::store
