// SPDX-License-Identifier: MIT
#include "store/ical/ical_items.h"

#include <algorithm>
#include <map>
#include <set>

#include "store/ical/ical_time.h"
#include "store/ical/used_lines.h"
#include "text/valid_utf8.h"

namespace halvik::store {
namespace {

using bridge::Moment;
using namespace std::chrono;

// The first property of that kind, as owned, valid UTF-8 text; later ones of the same kind are
// ignored. The result is none when the property is missing or libical gives no text for it, so a
// missing title stays distinct from an empty one.
std::optional<std::string> textOf(icalcomponent* component, icalproperty_kind kind) {
  icalproperty* property = icalcomponent_get_first_property(component, kind);
  if (property == nullptr) return std::nullopt;
  const char* text = icalproperty_get_value_as_string(property);
  if (text == nullptr) return std::nullopt;
  // The value text comes escaped; the plain accessors undo it for TEXT values.
  if (icalvalue* value = icalproperty_get_value(property);
      value != nullptr && icalvalue_isa(value) == ICAL_TEXT_VALUE) {
    // Only TEXT values are replaced by their unescaped form; a URL, for one, keeps the string
    // libical wrote for it.
    text = icalvalue_get_text(value);
  }
  return text == nullptr ? std::nullopt : std::optional<std::string>(text::toValidUtf8(text));
}

// A missing property needs no check here, since statedTime turns null into none. The calendar goes
// along because a TZID may be defined only there.
std::optional<StatedTime> timeOf(icalcomponent* component, icalproperty_kind kind,
                                 icalcomponent* calendar) {
  return statedTime(icalcomponent_get_first_property(component, kind), calendar);
}

// Due components that name the moment the file states. A zoned time goes over as that
// moment in UTC: the bridge knows zones only by their system names, and a TZID may name a
// zone that only the file defines. The file keeps its own line until the due changes.
bridge::DueComponents dueComponents(const StatedTime& due) {
  if (due.kind == StatedTime::Kind::zoned) {
    // Rounds down to whole seconds, then splits the moment into a day and the time since that
    // day's start. A due of 00:30 on 22 November in a zone one hour ahead of UTC becomes 23:30 on
    // 21 November, so the date must come from the converted moment and not from due.time. Seconds
    // are dropped.
    const sys_seconds at = floor<seconds>(toMoment(due));
    const year_month_day date(floor<days>(at));
    const hh_mm_ss<seconds> clock(at - floor<days>(at));
    return {static_cast<int>(date.year()), static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
            clock.hours().count(), clock.minutes().count(), "UTC"};
  }
  const icaltimetype& t = due.time;
  bridge::DueComponents components{t.year, t.month, t.day, {}, {}, {}};
  // A date leaves hour and minute unset, which is what tells it from a due at midnight. A floating
  // time gets both but no time zone.
  if (due.kind != StatedTime::Kind::date) {
    components.hour = t.hour;
    components.minute = t.minute;
    if (due.kind == StatedTime::Kind::utc) components.timeZone = "UTC";
  }
  return components;
}

}  // namespace

ParsedCalendar parseCalendar(const std::string& fileText) {
  const std::string used = usedLines(fileText);
  // Text that is already valid is parsed without a copy. The repaired copy is a temporary that
  // lives until the parse call has returned.
  icalcomponent* root = text::isValidUtf8(used) ? icalparser_parse_string(used.c_str())
                                                : icalparser_parse_string(text::toValidUtf8(used).c_str());
  if (root != nullptr && icalcomponent_isa(root) != ICAL_VCALENDAR_COMPONENT &&
      icalcomponent_isa(root) != ICAL_XROOT_COMPONENT) {
    // A bare VEVENT or VTODO: wrap it so that every file reads alike.
    icalcomponent* calendar = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    // The wrapper takes ownership of the bare component, so freeing the new root frees both.
    icalcomponent_add_component(calendar, root);
    root = calendar;
  }
  // With a null root the pointer is empty and its deleter never runs; callers test it before use.
  return ParsedCalendar(root, icalcomponent_free);
}

// An empty UID counts as none and gives the file stem, so components without a UID in one file
// share an identity. Places and reminders both take their identity from here.
std::string itemIdentifier(icalcomponent* component, const ItemSource& source) {
  icalproperty* uid = icalcomponent_get_first_property(component, ICAL_UID_PROPERTY);
  if (uid != nullptr && icalproperty_get_uid(uid) != nullptr && *icalproperty_get_uid(uid)) {
    return text::toValidUtf8(icalproperty_get_uid(uid));
  }
  return source.fileStem;
}

// Must skip the same to-dos, in the same order, as remindersInCalendar: the store pairs the two
// lists by index, and a difference would tie a reminder to another to-do's place.
std::vector<TodoPlace> todoPlaces(icalcomponent* calendar, const ItemSource& source) {
  std::vector<TodoPlace> places;
  std::map<std::string, int> seen;
  for (icalcomponent* todo = icalcomponent_get_first_component(calendar, ICAL_VTODO_COMPONENT);
       todo != nullptr; todo = icalcomponent_get_next_component(calendar, ICAL_VTODO_COMPONENT)) {
    if (icalcomponent_get_first_property(todo, ICAL_RECURRENCEID_PROPERTY) != nullptr) continue;
    std::string identity = itemIdentifier(todo, source);
    // Counts earlier to-dos with the same identity in this file: three sharing one UID get 0, 1
    // and 2. Saving uses the number to find the same one again in a newer version of the file.
    const int occurrence = seen[identity]++;
    places.push_back({std::move(identity), source.fileStem, occurrence});
  }
  return places;
}

// Without a UID, eventIdentifier is left as constructed, while calendarItemIdentifier falls back
// to the file stem.
bridge::Event eventBody(icalcomponent* event, const ItemSource& source, bool allDay) {
  bridge::Event e;
  icalproperty* uid = icalcomponent_get_first_property(event, ICAL_UID_PROPERTY);
  if (uid != nullptr && icalproperty_get_uid(uid) != nullptr) {
    e.eventIdentifier = text::toValidUtf8(icalproperty_get_uid(uid));
  }
  e.calendarItemIdentifier = itemIdentifier(event, source);
  e.title = textOf(event, ICAL_SUMMARY_PROPERTY);
  e.calendarIdentifier = source.calendarIdentifier;
  e.allDay = allDay;
  e.location = textOf(event, ICAL_LOCATION_PROPERTY);
  e.url = textOf(event, ICAL_URL_PROPERTY);
  return e;
}

std::vector<bridge::Reminder> remindersInCalendar(icalcomponent* calendar,
                                                  const ItemSource& source) {
  std::vector<bridge::Reminder> reminders;
  for (icalcomponent* todo = icalcomponent_get_first_component(calendar, ICAL_VTODO_COMPONENT);
       todo != nullptr; todo = icalcomponent_get_next_component(calendar, ICAL_VTODO_COMPONENT)) {
    // A to-do with a RECURRENCE-ID overrides one occurrence of another, so it is not listed as a
    // reminder of its own.
    if (icalcomponent_get_first_property(todo, ICAL_RECURRENCEID_PROPERTY) != nullptr) continue;
    bridge::Reminder r;
    r.identifier = itemIdentifier(todo, source);
    r.title = textOf(todo, ICAL_SUMMARY_PROPERTY);
    r.calendarIdentifier = source.calendarIdentifier;
    const auto completed = timeOf(todo, ICAL_COMPLETED_PROPERTY, calendar);
    icalproperty* status = icalcomponent_get_first_property(todo, ICAL_STATUS_PROPERTY);
    // Either a readable COMPLETED time or the COMPLETED status is enough. With the status alone,
    // completionDate stays unset.
    r.completed = completed.has_value() ||
                  (status != nullptr && icalproperty_get_status(status) == ICAL_STATUS_COMPLETED);
    if (completed) r.completionDate = toMoment(*completed);
    if (const auto due = timeOf(todo, ICAL_DUE_PROPERTY, calendar)) r.due = dueComponents(*due);
    int key = 0;
    // The key advances in the loop header, so an alarm skipped for want of a trigger still uses up
    // its number: if the first of two has none, the second keeps key 1.
    for (icalcomponent* alarm = icalcomponent_get_first_component(todo, ICAL_VALARM_COMPONENT);
         alarm != nullptr; alarm = icalcomponent_get_next_component(todo, ICAL_VALARM_COMPONENT), ++key) {
      icalproperty* trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
      if (trigger == nullptr) continue;
      const icaltriggertype t = icalproperty_get_trigger(trigger);
      bridge::Alarm a;
      a.storeKey = key;
      if (!icaltime_is_null_time(t.time)) {
        StatedTime stated;
        stated.time = t.time;
        stated.time.zone = nullptr;
        // UTC is tested on the trigger's own time, because the copy has just lost the zone that
        // libical may judge by.
        stated.kind = icaltime_is_utc(t.time) ? StatedTime::Kind::utc : StatedTime::Kind::floating;
        a.absoluteDate = toMoment(stated);
      } else {
        // A trigger without a time of its own is an offset in seconds, negative when it comes
        // before: -PT15M gives -900.
        a.relativeOffset = icaldurationtype_as_int(t.duration);
      }
      r.alarms.push_back(a);
    }
    reminders.push_back(std::move(r));
  }
  return reminders;
}

}  // namespace halvik::store
