// SPDX-License-Identifier: MIT
#include "store/calendar_service/service_reminder_search.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "store/calendar_service/service_lists.h"
#include "store/calendar_service/service_queries.h"
#include "store/calendar_service/service_todos.h"
#include "store/vdir/reminder_identifiers.h"

namespace halvik::store {
namespace {

using bridge::EntityType;

// Runs one query over the chosen task lists and settles which results keep their plain UID as
// identifier. Results are gathered per list in the registry's order; each list is then asked which
// UIDs of later results it holds too, and those later to-dos are marked. Lists that were not
// chosen take part in the marking, or an identifier would change with the choice. Filtering and
// naming come last, so what the filter drops has no effect on the identifiers of the rest.
bool chosen(const std::string& list, const bridge::CalendarStore::CalendarChoice& choice) {
  return !choice || std::any_of(choice->begin(), choice->end(), [&](const bridge::Calendar& c) {
    return c.identifier == list;
  });
}

// Which of `uids` the list holds.
std::set<std::string> heldBy(CalendarService& service, const std::string& list, const std::vector<std::string>& uids) {
  // Stays empty for a list that cannot be opened; a batch whose search fails adds nothing, and the
  // other batches still count.
  std::set<std::string> held;
  ECalClient* client = service.client(list, EntityType::reminder);
  if (client == nullptr) return held;
  // With uidsPerSearch at 200, 450 UIDs make three searches of 200, 200 and 50; min keeps the last
  // batch within the vector.
  for (std::size_t first = 0; first < uids.size(); first += uidsPerSearch) {
    const std::vector<std::string> batch(uids.begin() + static_cast<std::ptrdiff_t>(first),
                                         uids.begin() + static_cast<std::ptrdiff_t>(std::min(uids.size(), first + uidsPerSearch)));
    if (const auto todos = todosIn(client, list, itemsWithUidsQuery(batch), false)) {
      for (const ServiceTodo& todo : *todos) held.insert(todo.uid);
    }
  }
  return held;
}

// The service keeps no order among the to-dos of a list; the order they were made in is the
// one their users know, and it stays the same from run to run.
std::vector<ServiceTodo> inMadeOrder(std::vector<ServiceTodo> todos) {
  std::sort(todos.begin(), todos.end(), [](const ServiceTodo& a, const ServiceTodo& b) {
    // Equal created texts fall back to the UID, since std::sort does not keep equal elements in
    // their places.
    return std::tie(a.created, a.uid) < std::tie(b.created, b.uid);
  });
  return todos;
}

}  // namespace

std::string qualifiedTodoIdentifier(const std::string& list, const std::string& uid) {
  return qualifiedIdentifier(TodoPlace{uid, "", 0}, list);
}

std::vector<bridge::Reminder> searchTodos(CalendarService& service, const std::string& query,
                                          const bridge::CalendarStore::CalendarChoice& lists,
                                          const ReminderFilter& keep) {
  const std::vector<bridge::Calendar> all = enabledLists(service.registry(), EntityType::reminder);
  // A list passed over keeps an empty slot, so index i means the same list in all, found and
  // shadowed.
  std::vector<std::vector<ServiceTodo>> found(all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!chosen(all[i].identifier, lists)) continue;
    if (ECalClient* client = service.client(all[i].identifier, EntityType::reminder)) {
      if (auto todos = todosIn(client, all[i].identifier, query, false)) found[i] = inMadeOrder(std::move(*todos));
    }
  }
  // The to-dos of later lists whose UID an earlier list holds too.
  std::set<std::pair<std::size_t, std::string>> shadowed;
  for (std::size_t earlier = 0; earlier < all.size(); ++earlier) {
    std::set<std::string> later;
    for (std::size_t i = earlier + 1; i < all.size(); ++i) {
      for (const ServiceTodo& todo : found[i]) later.insert(todo.uid);
    }
    // Each round looks at fewer later lists than the one before, so once they have no results, no
    // further round can find any.
    if (later.empty()) break;
    // Asks the list itself, since found[earlier] lacks what the query left out: an open to-do in
    // list 1 whose UID a done one in list 0 shares is still qualified when only open ones are
    // searched.
    const std::set<std::string> held = heldBy(service, all[earlier].identifier, {later.begin(), later.end()});
    for (std::size_t i = earlier + 1; i < all.size(); ++i) {
      for (const ServiceTodo& todo : found[i]) {
        if (held.count(todo.uid) != 0) shadowed.emplace(i, todo.uid);
      }
    }
  }
  std::vector<bridge::Reminder> reminders;
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (ServiceTodo& todo : found[i]) {
      if (!keep(todo.reminder)) continue;
      todo.reminder.identifier = shadowed.count({i, todo.uid}) != 0 ? qualifiedTodoIdentifier(todo.list, todo.uid) : todo.uid;
      reminders.push_back(std::move(todo.reminder));
    }
  }
  return reminders;
}

}  // namespace halvik::store
