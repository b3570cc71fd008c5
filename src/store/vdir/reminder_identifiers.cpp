// SPDX-License-Identifier: MIT
#include "store/vdir/reminder_identifiers.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <unordered_map>

#include "shared/entry_pool.h"
#include "shared/stable_hash.h"

namespace halvik::store {
namespace {

constexpr std::size_t hashDigits = 16;

}  // namespace

std::string qualifiedIdentifier(const TodoPlace& place, const std::string& calendarIdentifier) {
  // Neither a list's folder name nor a file name holds a slash.
  const std::string where = calendarIdentifier + "/" + place.fileStem + "/" + std::to_string(place.occurrence);
  char digits[hashDigits + 1];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(stableHash(where)));
  return place.identity + "#" + digits;
}

std::optional<std::string> identityOfQualified(const std::string& identifier) {
  const std::size_t mark = identifier.size() - std::min(identifier.size(), hashDigits + 1);
  if (identifier.size() < hashDigits + 2 || identifier[mark] != '#') return std::nullopt;
  for (std::size_t i = mark + 1; i < identifier.size(); ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(identifier[i]))) return std::nullopt;
  }
  return identifier.substr(0, mark);
}

void giveIdentifiers(std::vector<FoundTodo>& todos) {
  // Keyed by views of the identities in `todos`, which neither moves nor changes them here;
  // its entries come from one pool, given back at once.
  EntryPool entries;
  PooledMap<std::string_view, const FoundTodo*> first(&entries);
  first.reserve(todos.size());
  for (const FoundTodo& todo : todos) {
    const FoundTodo*& holder = first[todo.place.identity];
    const bool namedAfter = todo.place.fileStem == todo.place.identity;
    if (holder == nullptr || (namedAfter && holder->place.fileStem != holder->place.identity)) holder = &todo;
  }
  for (FoundTodo& todo : todos) {
    todo.reminder.identifier = first.at(todo.place.identity) == &todo
                                   ? todo.place.identity
                                   : qualifiedIdentifier(todo.place, todo.reminder.calendarIdentifier);
  }
}

}  // namespace halvik::store
