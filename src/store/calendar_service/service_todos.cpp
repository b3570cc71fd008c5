// SPDX-License-Identifier: MIT
#include "store/calendar_service/service_todos.h"

#include "store/calendar_service/glib_handles.h"
#include "store/calendar_service/readable_calendar.h"
#include "store/zones/system_zones.h"
#include "text/valid_utf8.h"

namespace halvik::store {
namespace {

// Reads to-dos from a calendar client and turns them into the bridge's reminders. A search and a
// lookup by UID both end in one conversion, which skips overrides and gathers the rest in a
// temporary calendar that is read in one go. The components are borrowed throughout, so whoever
// fetched them keeps them alive until the conversion returns.
std::string textOf(icalcomponent* component) {
  // The _r form returns a buffer the caller owns, hence the free once the text is copied.
  char* text = icalcomponent_as_ical_string_r(component);
  std::string copy = text::toValidUtf8(text == nullptr ? "" : text);
  free(text);
  return copy;
}

std::vector<ServiceTodo> todosOf(ECalClient* client, const std::string& list, const std::vector<icalcomponent*>& found,
                                 bool withText) {
  prepareZones();
  ReadableCalendar calendar(client);
  std::vector<ServiceTodo> todos;
  for (icalcomponent* component : found) {
    if (icalcomponent_isa(component) != ICAL_VTODO_COMPONENT ||
        icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY) != nullptr) {
      continue;
    }
    calendar.add(component);
    ServiceTodo todo;
    todo.list = list;
    todo.uid = text::toValidUtf8(icalcomponent_get_uid(component) ? icalcomponent_get_uid(component) : "");
    todo.created = createdText(component);
    if (withText) todo.text = textOf(component);
    todos.push_back(std::move(todo));
  }
  std::vector<bridge::Reminder> reminders = remindersInCalendar(calendar.get(), ItemSource{list, ""});
  for (std::size_t i = 0; i < todos.size() && i < reminders.size(); ++i) todos[i].reminder = std::move(reminders[i]);
  return todos;
}

}  // namespace

std::optional<std::vector<ServiceTodo>> todosIn(ECalClient* client, const std::string& list, const std::string& query,
                                                bool withText) {
  ServiceItems found;
  if (!found.search(client, query)) return std::nullopt;
  return todosOf(client, list, found.items(), withText);
}

std::optional<ServiceTodo> todoIn(ECalClient* client, const std::string& list, const std::string& uid) {
  ICalComponent* found = nullptr;
  // The null after the UID is the recurrence id: the to-do as a whole is wanted, not one
  // occurrence.
  if (!e_cal_client_get_object_sync(client, uid.c_str(), nullptr, &found, nullptr, nullptr) || found == nullptr) {
    return std::nullopt;
  }
  const Owned<ICalComponent> owned(found);
  // A repeating to-do with overrides comes as a calendar holding all of them.
  std::vector<icalcomponent*> components;
  icalcomponent* native = nativeOf(found);
  if (icalcomponent_isa(native) == ICAL_VCALENDAR_COMPONENT) {
    for (icalcomponent* c = icalcomponent_get_first_component(native, ICAL_VTODO_COMPONENT); c != nullptr;
         c = icalcomponent_get_next_component(native, ICAL_VTODO_COMPONENT)) {
      components.push_back(c);
    }
  } else {
    components.push_back(native);
  }
  std::vector<ServiceTodo> todos = todosOf(client, list, components, true);
  if (todos.empty()) return std::nullopt;
  // Overrides were skipped in the conversion, so the front is the first component that is a to-do
  // in its own right.
  return std::move(todos.front());
}

}  // namespace halvik::store
