// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bridge/store_types.h"
#include "store/ical/todo_place.h"

namespace halvik::store {

// A reminder as read, with where it lies.
struct FoundTodo {
  bridge::Reminder reminder;
  TodoPlace place;
};

// A reminder's identifier is its identity (see TodoPlace), unless other to-dos of the store
// share that identity (a UID in two lists, or a file copied within one). Then the first of
// them keeps it: the first in a file named after the identity, else the first in the store's
// order. Every other one is told apart by "identity#" and sixteen hex digits drawn from its
// list, file and occurrence, which stay the same for as long as it stays where it is.
std::string qualifiedIdentifier(const TodoPlace& place, const std::string& calendarIdentifier);

// The identity within a qualified identifier; none when the identifier is not of that form.
std::optional<std::string> identityOfQualified(const std::string& identifier);

// Gives every reminder of the whole store, found in the store's order, its identifier.
void giveIdentifiers(std::vector<FoundTodo>& todos);

}  // namespace halvik::store
