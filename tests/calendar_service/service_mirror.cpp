// SPDX-License-Identifier: MIT
#include "service_mirror.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <libical/ical.h>

#include "bridge/colour.h"
#include "bridge/due_moment.h"
#include "bridge/wall_time.h"
#include "service_fixture.h"
#include "shared/stable_hash.h"
#include "store/calendar_service/glib_handles.h"
#include "store/calendar_service/service_lists.h"
#include "store/ical/ical_time.h"

namespace halvik::testing {
namespace {

using namespace std::chrono;
using bridge::EntityType;
using bridge::Moment;
using store::MemoryStore;
using store::Owned;
using store::OwnedObjectSList;

// What a list shows besides its identifier.
std::string shownOf(const std::string& title, const std::optional<std::string>& account,
                    const std::optional<std::string>& colour) {
  // The byte \x01 stands in for a missing account, so a list without an account differs from one
  // whose account has an empty title. A missing colour and an empty one compare as equal. The
  // result only serves comparisons and is never taken apart again.
  return title + "\n" + account.value_or("\x01") + "\n" + colour.value_or("");
}

// Items are made at moments that keep the memory store's order.
std::string madeAt(std::size_t place) { return store::utcText(sys_days(2000y / 1 / 1) + seconds(place)); }

// Takes over the component: it is freed here, together with the properties and components added to
// it, and the caller must not touch it afterwards. The _r call hands out a heap string that is the
// caller's to free, hence the copy.
std::string ical(icalcomponent* component) {
  char* text = icalcomponent_as_ical_string_r(component);
  std::string copy = text;
  free(text);
  icalcomponent_free(component);
  return copy;
}

// A parsed property passes to the component, which frees it with itself. A line that libical
// cannot parse gives null and adds nothing.
void addLine(icalcomponent* component, const std::string& line) {
  if (icalproperty* property = icalproperty_new_from_string(line.c_str())) icalcomponent_add_property(component, property);
}

// Writes the day in iCalendar's basic form: 1 March 2026 becomes 20260301.
std::string dateText(local_days day) {
  const year_month_day date(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()));
  return text;
}

// The wall time must be a whole day, and the way back from it must give the very same moment. The
// second test turns down a moment half a second past midnight, which the rounding to seconds in
// the first would let through.
bool isLocalMidnight(Moment at) {
  const local_seconds wall = bridge::localWallTimeOf(floor<seconds>(at));
  return wall == floor<days>(wall) && bridge::momentOfLocalWallTime(floor<days>(wall)) == at;
}

// Expects an event that passed unheldEvent, since the end is read without a test once there is a
// start. The place goes into CREATED, so the same event at another place gives another text.
std::string eventText(const bridge::Event& event, std::size_t place) {
  icalcomponent* component = icalcomponent_new(ICAL_VEVENT_COMPONENT);
  icalcomponent_set_uid(component, event.eventIdentifier.value_or(event.calendarItemIdentifier).c_str());
  // The stamp is fixed because holdItems compares these texts to find changes. With the current
  // time in it, unchanged data would look new at each call and be written again.
  addLine(component, "DTSTAMP:20000101T000000Z");
  // Place 75, for example, gives the moment 00:01:15 UTC on 1 January 2000.
  addLine(component, "CREATED:" + madeAt(place));
  if (!event.start) {
    // Nothing to show, but still an event of its calendar.
  } else if (event.allDay) {
    // Both dates are the local days on which the moments fall. DTEND is exclusive in iCalendar: an
    // event covering just 1 March ends at the midnight that begins 2 March, and so gets DTEND
    // 20260302.
    addLine(component, "DTSTART;VALUE=DATE:" + dateText(floor<days>(bridge::localWallTimeOf(floor<seconds>(*event.start)))));
    addLine(component, "DTEND;VALUE=DATE:" + dateText(floor<days>(bridge::localWallTimeOf(floor<seconds>(*event.end)))));
  } else {
    addLine(component, "DTSTART:" + store::utcText(*event.start));
    addLine(component, "DTEND:" + store::utcText(*event.end));
  }
  if (event.title) icalcomponent_add_property(component, icalproperty_new_summary(event.title->c_str()));
  if (event.location) icalcomponent_add_property(component, icalproperty_new_location(event.location->c_str()));
  if (event.url) icalcomponent_add_property(component, icalproperty_new_url(event.url->c_str()));
  return ical(component);
}

// Guards dueLine, which reads year, month and day without testing them. Hour and minute may be
// missing; when present they must lie on a clock's face.
bool inRange(const bridge::DueComponents& due) {
  const auto within = [](const std::optional<long long>& value, long long low, long long high) {
    return !value || (*value >= low && *value <= high);
  };
  if (!due.year || !due.month || !due.day || !within(due.year, 1, 9999) || !within(due.month, 1, 12) ||
      !within(due.day, 1, 31) || !within(due.hour, 0, 23) || !within(due.minute, 0, 59)) {
    return false;
  }
  // The limits above still admit days such as 30 February or 31 April, which ok() refuses by the
  // length of the month, leap years included. They also come first so that the casts to narrower
  // types lose nothing.
  return year_month_day(year(static_cast<int>(*due.year)), month(static_cast<unsigned>(*due.month)),
                        day(static_cast<unsigned>(*due.day))).ok();
}

// Picks the form by what is known. For 22 November 2026, no hour gives DUE;VALUE=DATE:20261122. At
// 9:30 without a zone it is DUE:20261122T093000, a floating time; UTC appends Z, and Europe/Berlin
// gives DUE;TZID=Europe/Berlin:20261122T093000.
std::string dueLine(const bridge::DueComponents& due) {
  char date[32];
  std::snprintf(date, sizeof date, "%04lld%02lld%02lld", *due.year, *due.month, *due.day);
  if (!due.hour) return std::string("DUE;VALUE=DATE:") + date;
  char time[16];
  std::snprintf(time, sizeof time, "T%02lld%02lld00", *due.hour, due.minute.value_or(0));
  if (!due.timeZone) return std::string("DUE:") + date + time;
  if (*due.timeZone == "UTC") return std::string("DUE:") + date + time + "Z";
  return "DUE;TZID=" + *due.timeZone + ":" + date + time;
}

// Like eventText, gives the same text for the same reminder and place, as the comparison in
// holdItems needs. A due date must have passed inRange before.
std::string todoText(const bridge::Reminder& reminder, std::size_t place) {
  icalcomponent* component = icalcomponent_new(ICAL_VTODO_COMPONENT);
  icalcomponent_set_uid(component, reminder.identifier.c_str());
  addLine(component, "DTSTAMP:20000101T000000Z");
  addLine(component, "CREATED:" + madeAt(place));
  if (reminder.title) icalcomponent_add_property(component, icalproperty_new_summary(reminder.title->c_str()));
  addLine(component, reminder.completed ? "STATUS:COMPLETED" : "STATUS:NEEDS-ACTION");
  if (reminder.completionDate) addLine(component, "COMPLETED:" + store::utcText(*reminder.completionDate));
  if (reminder.due) addLine(component, dueLine(*reminder.due));
  for (const bridge::Alarm& alarm : reminder.alarms) {
    icalcomponent* valarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
    addLine(valarm, "ACTION:DISPLAY");
    addLine(valarm, "DESCRIPTION:Reminder");
    if (alarm.absoluteDate) {
      addLine(valarm, "TRIGGER;VALUE=DATE-TIME:" + store::utcText(*alarm.absoluteDate));
    } else {
      // The offset is in seconds and may be negative: -900 becomes -PT15M, a quarter of an hour
      // before. RELATED=END measures it from the to-do's due date. A missing offset counts as 0.
      char* duration = icaldurationtype_as_ical_string_r(icaldurationtype_from_int(static_cast<int>(alarm.relativeOffset.value_or(0))));
      addLine(valarm, std::string("TRIGGER;RELATED=END:") + duration);
      free(duration);
    }
    // The to-do owns the alarm from here on, so freeing the to-do in ical frees both.
    icalcomponent_add_component(component, valarm);
  }
  return ical(component);
}

// The items of one list as the service should hold them: one component after another.
std::string itemsOf(const MemoryStore& data, const std::string& list, EntityType type) {
  std::string items;
  if (type == EntityType::event) {
    // The place is the index among all stored events, not among those of this list. Taking out an
    // early event therefore shifts the later ones, and their lists' texts change too, even in
    // other calendars.
    for (std::size_t i = 0; i < data.storedEvents.size(); ++i) {
      if (data.storedEvents[i].calendarIdentifier == list) items += eventText(data.storedEvents[i], i);
    }
  } else {
    for (std::size_t i = 0; i < data.reminders.size(); ++i) {
      if (data.reminders[i].calendarIdentifier == list) items += todoText(data.reminders[i], i);
    }
  }
  return items;
}

const std::vector<bridge::Calendar>& listsOf(const MemoryStore& data, EntityType type) {
  return type == EntityType::event ? data.eventCalendars : data.reminderLists;
}

// An item that names no list at all is not declared either.
bool declared(const MemoryStore& data, EntityType type, const std::optional<std::string>& list) {
  const auto& lists = listsOf(data, type);
  return list && std::any_of(lists.begin(), lists.end(), [&](const bridge::Calendar& c) { return c.identifier == *list; });
}

// Lists of the two kinds that share an identifier become one source in holdLists, and a source has
// room for just one title, account and colour.
std::optional<std::string> unheldList(const MemoryStore& data) {
  std::map<std::string, std::string> seen;
  for (const EntityType type : {EntityType::event, EntityType::reminder}) {
    for (const bridge::Calendar& list : listsOf(data, type)) {
      // The registry names a source's file after its UID and changes a slash in it.
      if (list.identifier.empty() || list.identifier.find('/') != std::string::npos) {
        return "the registry takes no list identifier \"" + list.identifier + "\"";
      }
      const std::string shown = shownOf(list.title, list.sourceTitle, bridge::hex(list.colour));
      // The emplace leaves an earlier entry as it was, so the second list is measured against the
      // first. Repeating an identifier with equal details passes.
      if (const auto [at, fresh] = seen.emplace(list.identifier, shown); !fresh && at->second != shown) {
        return "a list of both kinds has one title, account and colour: " + list.identifier;
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> unheldEvent(const MemoryStore& data) {
  std::set<std::string> identifiers;
  for (const bridge::Event& event : data.storedEvents) {
    // The same fallback as in eventText, so what is tested here is the UID that will be written.
    // It must be unique across all calendars, not just within its own.
    const std::string uid = event.eventIdentifier.value_or(event.calendarItemIdentifier);
    if (uid.empty() || !identifiers.insert(uid).second) return "an event needs an identifier of its own";
    // One without a start is never shown, and one without an end the service gives the start's.
    if (event.start && !event.end) return "an event of the service with a start has an end";
    if (!declared(data, EntityType::event, event.calendarIdentifier)) return "an event of the service is in a calendar";
    // The end can be read here because an event with a start but no end was turned away above.
    // Whole days are required since eventText writes only the dates and would drop the time of
    // day.
    if (event.allDay && event.start && !(isLocalMidnight(*event.start) && isLocalMidnight(*event.end))) {
      return "an all-day event of the service spans whole days";
    }
  }
  return std::nullopt;
}

std::optional<std::string> unheldReminder(const MemoryStore& data) {
  std::set<std::string> identifiers;
  for (const bridge::Reminder& reminder : data.reminders) {
    if (reminder.identifier.empty() || !identifiers.insert(reminder.identifier).second) {
      return "a to-do of the service has a UID of its own";
    }
    if (!declared(data, EntityType::reminder, reminder.calendarIdentifier)) return "a to-do of the service is in a list";
    // Keeps dueLine from reading missing parts or writing a date that does not exist.
    if (reminder.due && !inRange(*reminder.due)) return "a due date of the service is a real date";
  }
  return std::nullopt;
}

// Records a failure without stopping the test, so callers carry on after a refused call.
void check(bool done, const char* what) {
  if (!done) ADD_FAILURE() << "the calendar service did not " << what;
}

}  // namespace

// One source of the registry, which may serve as a calendar, a task list or both. A place is the
// list's index among those of its kind; an unset one means the source is not of that kind.
struct ServiceMirror::WantedList {
  std::string title;
  std::optional<std::string> account, colour;
  std::optional<std::size_t> eventPlace, taskPlace;
};

ServiceMirror::ServiceMirror(std::shared_ptr<store::CalendarService> service) : service_(std::move(service)) {
  // The service's own lists (Personal, Birthdays) would show beside every scenario's.
  switchOffBuiltInLists();
}

// Gives the first reason found. Since the writing steps rely on these rules without testing them
// again, hold asks here before it writes anything.
std::optional<std::string> ServiceMirror::unheld(const MemoryStore& data) {
  if (auto why = unheldList(data)) return why;
  if (auto why = unheldEvent(data)) return why;
  return unheldReminder(data);
}

bool ServiceMirror::hold(const MemoryStore& data) {
  if (const auto why = unheld(data)) {
    ADD_FAILURE() << "the calendar service cannot hold this scenario's data (" << *why << "): skip it there";
    return false;
  }
  // Lists come first: the default and the items need their sources in the registry. Making a list
  // anew also forgets its items, which holdItems then notices and writes again in the same call.
  holdLists(data);
  holdDefault(data);
  holdItems(data);
  return true;
}

// Without this, the next hold would find the saved reminder's text changed and replace the list's
// items, undoing the store's own write with a copy. Lists whose items were never written stay
// unrecorded, so hold still writes them.
void ServiceMirror::heldAfterSave(const MemoryStore& data) {
  for (auto& [list, items] : itemsHeld_) {
    if (declared(data, list.second, list.first)) items = itemsOf(data, list.first, list.second);
  }
}

void ServiceMirror::holdLists(const MemoryStore& data) {
  std::map<std::string, WantedList> wanted;
  for (const EntityType type : {EntityType::event, EntityType::reminder}) {
    const auto& lists = listsOf(data, type);
    for (std::size_t place = 0; place < lists.size(); ++place) {
      WantedList& list = wanted[lists[place].identifier];
      list.title = lists[place].title;
      list.account = lists[place].sourceTitle;
      list.colour = bridge::hex(lists[place].colour);
      (type == EntityType::event ? list.eventPlace : list.taskPlace) = place;
    }
  }
  for (const auto& [uid, list] : wanted) {
    // The places belong to the text so that a mere change of order rewrites the list. The -1 turns
    // into the largest std::size_t, which no index reaches, and so marks a kind that the source
    // lacks.
    const std::string shown = shownOf(list.title, list.account, list.colour) + "\n" +
                              std::to_string(list.eventPlace.value_or(-1)) + "\n" +
                              std::to_string(list.taskPlace.value_or(-1));
    // A new UID gets an empty entry here, which never equals the wanted text because that contains
    // line breaks.
    if (listsHeld_[uid] == shown) continue;
    writeList(uid, list);
    listsHeld_[uid] = shown;
  }
  for (auto held = listsHeld_.begin(); held != listsHeld_.end();) {
    if (wanted.count(held->first) != 0) {
      ++held;
      continue;
    }
    // Must come before the erase, as the UID is passed by reference to the key inside the entry.
    removeList(held->first);
    held = listsHeld_.erase(held);
  }
}

std::string ServiceMirror::accountSource(const std::string& title) {
  char uid[40];
  std::snprintf(uid, sizeof uid, "account-%016llx", static_cast<unsigned long long>(stableHash(title)));
  // A title hashes to the same UID each time, so lists of one account share a source. The set
  // spares a second lookup, and an account already in the registry is used as it is.
  if (accounts_.insert(uid).second && !service_->source(uid)) {
    const Owned<ESource> account(e_source_new_with_uid(uid, nullptr, nullptr));
    e_source_set_display_name(account.get(), title.c_str());
    check(e_source_registry_commit_source_sync(service_->registry(), account.get(), nullptr, nullptr),
          "take an account");
  }
  return uid;
}

// Every change makes the source anew. A write to a source that is there would reach this
// process's registry later, echoed by the service, and could undo one made after it.
void ServiceMirror::writeList(const std::string& uid, const WantedList& list) {
  removeList(uid);
  const Owned<ESource> source(e_source_new_with_uid(uid.c_str(), nullptr, nullptr));
  e_source_set_display_name(source.get(), list.title.c_str());
  // The account is committed inside this call, so the parent is there before the list that names
  // it.
  if (list.account) e_source_set_parent(source.get(), accountSource(*list.account).c_str());
  for (const EntityType type : {EntityType::event, EntityType::reminder}) {
    const auto& place = type == EntityType::event ? list.eventPlace : list.taskPlace;
    if (!place) continue;
    // Asking for an extension creates it, and having it is what makes the source a list of that
    // kind. Kinds without a place are skipped above for this reason.
    auto* selectable = E_SOURCE_SELECTABLE(e_source_get_extension(source.get(), store::listExtension(type)));
    e_source_backend_set_backend_name(E_SOURCE_BACKEND(selectable), "local");
    // The registry gives a list without a colour one of its own: none is a word that names no colour.
    e_source_selectable_set_color(selectable, list.colour.value_or("none").c_str());
    e_source_selectable_set_order(selectable, static_cast<guint>(*place));
    e_source_selectable_set_selected(selectable, TRUE);
  }
  check(e_source_registry_commit_source_sync(service_->registry(), source.get(), nullptr, nullptr), "take a list");
}

// A UID that the registry does not know is no error: writeList calls this for new lists too.
void ServiceMirror::removeList(const std::string& uid) {
  if (const Owned<ESource> source = service_->source(uid)) {
    check(e_source_remove_sync(source.get(), nullptr, nullptr), "remove a list");
  }
  // The service may keep a removed list's items for one made again under its identifier.
  itemsHeld_.erase({uid, EntityType::event});
  itemsHeld_.erase({uid, EntityType::reminder});
}

void ServiceMirror::holdDefault(const MemoryStore& data) {
  if (defaultHeld_ == data.defaultReminderList) return;
  // Without one of the scenario's, the registry's default is its own list, which is off.
  const Owned<ESource> source = data.defaultReminderList ? service_->source(*data.defaultReminderList) : nullptr;
  e_source_registry_set_default_task_list(service_->registry(), source.get());
  defaultHeld_ = data.defaultReminderList;
}

void ServiceMirror::holdItems(const MemoryStore& data) {
  for (const EntityType type : {EntityType::event, EntityType::reminder}) {
    for (const bridge::Calendar& list : listsOf(data, type)) {
      const ItemKey key{list.identifier, type};
      std::string items = itemsOf(data, list.identifier, type);
      // A list without an entry goes on even when its text is empty, so that items left in the
      // service under its identifier are cleared.
      if (const auto held = itemsHeld_.find(key); held != itemsHeld_.end() && held->second == items) continue;
      replaceItems(key, items);
      itemsHeld_[key] = std::move(items);
    }
  }
}

// Empties the list and then fills it, rather than working out which items differ. A failed step is
// reported and the next one still runs, except that nothing can be done without a client.
void ServiceMirror::replaceItems(const ItemKey& list, const std::string& items) {
  ECalClient* client = service_->client(list.first, list.second);
  if (client == nullptr) {
    ADD_FAILURE() << "no client for " << list.first;
    return;
  }
  GSList* found = nullptr;
  // The expression #t is true for every item, so this finds the whole content of the list.
  check(e_cal_client_get_object_list_sync(client, "#t", &found, nullptr, nullptr), "list a list's items");
  const OwnedObjectSList held(found);
  GSList* ids = nullptr;
  for (GSList* each = found; each != nullptr; each = each->next) {
    ids = g_slist_prepend(ids, e_cal_component_id_new(i_cal_component_get_uid(static_cast<ICalComponent*>(each->data)),
                                                      nullptr));
  }
  if (ids != nullptr) {
    // With no recurrence given in the ids, this mode removes an item with all its occurrences.
    check(e_cal_client_remove_objects_sync(client, ids, E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr),
          "remove a list's items");
    g_slist_free_full(ids, reinterpret_cast<GDestroyNotify>(e_cal_component_id_free));
  }
  if (items.empty()) return;
  // The texts are bare components in a row; the wrapper gives the parser a single root to hold
  // them.
  const Owned<ICalComponent> calendar(
      i_cal_component_new_from_string(("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + items + "END:VCALENDAR\r\n").c_str()));
  GSList* components = nullptr;
  const auto kind = list.second == EntityType::event ? I_CAL_VEVENT_COMPONENT : I_CAL_VTODO_COMPONENT;
  for (ICalComponent* c = i_cal_component_get_first_component(calendar.get(), kind); c != nullptr;
       c = i_cal_component_get_next_component(calendar.get(), kind)) {
    // Each component comes with a reference of its own, which the list keeps and the owner below
    // gives up. Appending preserves the order of the text.
    components = g_slist_append(components, c);
  }
  const OwnedObjectSList made(components);
  GSList* uids = nullptr;
  check(e_cal_client_create_objects_sync(client, components, E_CAL_OPERATION_FLAG_NONE, &uids, nullptr, nullptr),
        "take a list's items");
  // The service hands back the UIDs of the new items as strings that belong to the caller; they
  // are not needed, as the texts already name them.
  g_slist_free_full(uids, g_free);
}

}  // namespace halvik::testing
