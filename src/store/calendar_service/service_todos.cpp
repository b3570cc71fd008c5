// SPDX-License-Identifier: MIT
#include "store/calendar_service/service_todos.h"

#include <cstdio>
#include <set>

#include "store/calendar_service/glib_handles.h"
#include "store/calendar_service/service_zones.h"
#include "store/ical/ical_items.h"
#include "store/ical/ical_time.h"
#include "store/zones/system_zones.h"
#include "text/valid_utf8.h"

namespace halvik::store {
namespace {

icalcomponent* nativeOf(ICalComponent* component) {
  return static_cast<icalcomponent*>(i_cal_object_get_native(I_CAL_OBJECT(component)));
}

// The calendar that the files' reader reads: the to-dos, with the definitions of the zones
// they name that the system does not know, taken from the list's own.
class ReadableCalendar {
 public:
  explicit ReadableCalendar(ECalClient* client)
      : client_(client), calendar_(icalcomponent_new(ICAL_VCALENDAR_COMPONENT), icalcomponent_free) {}

  void add(icalcomponent* todo) {
    icalcomponent_foreach_tzid(todo, &ReadableCalendar::addZone, this);
    icalcomponent_add_component(calendar_.get(), icalcomponent_new_clone(todo));
  }
  icalcomponent* get() const { return calendar_.get(); }

 private:
  static void addZone(icalparameter* tzid, void* self) {
    auto& calendar = *static_cast<ReadableCalendar*>(self);
    const char* name = icalparameter_get_tzid(tzid);
    if (name == nullptr || !calendar.zones_.insert(name).second || systemZone(name) != nullptr) return;
    if (icaltimezone* zone = calendarZone(calendar.client_, name)) {
      std::lock_guard guard(zoneLock());
      if (icalcomponent* definition = icaltimezone_get_component(zone)) {
        icalcomponent_add_component(calendar.calendar_.get(), icalcomponent_new_clone(definition));
      }
    }
  }

  ECalClient* client_;
  ParsedCalendar calendar_;
  std::set<std::string> zones_;
};

std::string textOf(icalcomponent* component) {
  char* text = icalcomponent_as_ical_string_r(component);
  std::string copy = text::toValidUtf8(text == nullptr ? "" : text);
  free(text);
  return copy;
}

}  // namespace

std::string createdText(icalcomponent* component) {
  icalproperty* created = icalcomponent_get_first_property(component, ICAL_CREATED_PROPERTY);
  if (created == nullptr) return {};
  const icaltimetype time = icalproperty_get_created(created);
  if (icaltime_is_null_time(time)) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d", time.year, time.month, time.day, time.hour,
                time.minute, time.second);
  return text;
}

namespace {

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

// A string in a search expression, quoted as the service's parser reads it.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::optional<std::vector<ServiceTodo>> todosIn(ECalClient* client, const std::string& list, const std::string& query,
                                                bool withText) {
  GSList* found = nullptr;
  if (!e_cal_client_get_object_list_sync(client, query.c_str(), &found, nullptr, nullptr)) return std::nullopt;
  const OwnedObjectSList owned(found);
  std::vector<icalcomponent*> components;
  for (GSList* each = found; each != nullptr; each = each->next) {
    components.push_back(nativeOf(static_cast<ICalComponent*>(each->data)));
  }
  return todosOf(client, list, components, withText);
}

std::optional<ServiceTodo> todoIn(ECalClient* client, const std::string& list, const std::string& uid) {
  ICalComponent* found = nullptr;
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
  return std::move(todos.front());
}

std::string openTodosQuery() { return "(not (is-completed?))"; }

std::string todosDoneSinceQuery(bridge::Moment since) {
  return "(and (is-completed?) (not (completed-before? (make-time " + quoted(utcText(since)) + "))))";
}

std::string todosWithUidsQuery(const std::vector<std::string>& uids) {
  std::string query = "(or";
  for (const std::string& uid : uids) query += " (uid? " + quoted(uid) + ")";
  return query + ")";
}

}  // namespace halvik::store
