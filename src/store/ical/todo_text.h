#pragma once

#include <optional>
#include <string>

#include "bridge/store_types.h"

namespace halvik::store {

// The text of a file with one to-do changed from `before` (as read) to `after`, patched in
// place: only the lines the change touches are rewritten, so every other property, parameter,
// component and time zone stays byte for byte, whatever a parser would make of it.
// None when the to-do is not in the text or the change cannot be written as iCalendar.
std::optional<std::string> patchTodo(const std::string& original, const std::string& identifier,
                                     const bridge::Reminder& before, const bridge::Reminder& after,
                                     bridge::Moment now);

// A new file holding one to-do with the reminder's title, due date and alarms.
std::optional<std::string> newTodoText(const bridge::Reminder& reminder, const std::string& uid,
                                       bridge::Moment now);

}  // namespace halvik::store
