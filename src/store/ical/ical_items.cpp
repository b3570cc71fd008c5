// SPDX-License-Identifier: MIT
#include "store/ical/ical_items.h"

#include <algorithm>
#include <map>
#include <set>

#include "store/ical/ical_time.h"
#include "store/ical/rule_expansion.h"
#include "text/valid_utf8.h"

namespace halvik::store {
namespace {

using bridge::Moment;
using namespace std::chrono;

std::optional<std::string> textOf(icalcomponent* component, icalproperty_kind kind) {
  icalproperty* property = icalcomponent_get_first_property(component, kind);
  if (property == nullptr) return std::nullopt;
  const char* text = icalproperty_get_value_as_string(property);
  if (text == nullptr) return std::nullopt;
  // The value text comes escaped; the plain accessors undo it for TEXT values.
  if (icalvalue* value = icalproperty_get_value(property);
      value != nullptr && icalvalue_isa(value) == ICAL_TEXT_VALUE) {
    text = icalvalue_get_text(value);
  }
  return text == nullptr ? std::nullopt : std::optional<std::string>(text::toValidUtf8(text));
}

std::optional<StatedTime> timeOf(icalcomponent* component, icalproperty_kind kind,
                                 icalcomponent* calendar) {
  return statedTime(icalcomponent_get_first_property(component, kind), calendar);
}

// How long each occurrence lasts: whole days for all-day events, else seconds.
struct Span {
  long long days = 0;
  seconds length{0};
};

Span spanOf(icalcomponent* event, const StatedTime& start, icalcomponent* calendar) {
  Span span;
  if (auto end = timeOf(event, ICAL_DTEND_PROPERTY, calendar)) {
    if (start.kind == StatedTime::Kind::date && end->kind == StatedTime::Kind::date) {
      const auto days = sys_days(year_month_day(year(end->time.year), month(end->time.month), day(end->time.day))) -
                        sys_days(year_month_day(year(start.time.year), month(start.time.month), day(start.time.day)));
      span.days = std::max<long long>(days.count(), 0);
    } else {
      span.length = std::max(seconds(0), floor<seconds>(toMoment(*end) - toMoment(start)));
    }
    return span;
  }
  if (icalproperty* duration = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
    const icaldurationtype d = icalproperty_get_duration(duration);
    if (start.kind == StatedTime::Kind::date) {
      span.days = static_cast<long long>(d.weeks) * 7 + d.days;
    } else {
      span.length = seconds(std::max(icaldurationtype_as_int(d), 0));
    }
    return span;
  }
  // Without either, a day-long event lasts its day and a timed one takes no time.
  if (start.kind == StatedTime::Kind::date) span.days = 1;
  return span;
}

struct Occurrence {
  Moment start, end;
};

Occurrence occurrence(const StatedTime& start, const Span& span) {
  if (start.kind != StatedTime::Kind::date) {
    const Moment at = toMoment(start);
    return {at, at + span.length};
  }
  icaltimetype last = start.time;
  icaltime_adjust(&last, static_cast<int>(span.days), 0, 0, 0);
  return {toMoment(start), toMoment(withTime(start, last))};
}

bool overlaps(const Occurrence& o, Moment from, Moment to) {
  if (o.start >= to) return false;
  return o.end > from || (o.end == o.start && o.start >= from);
}

bridge::Event baseEvent(icalcomponent* event, const ItemSource& source, bool allDay) {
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

// Start moments that the master's recurrence set yields, up to `to`.
std::vector<StatedTime> recurrenceSet(icalcomponent* master, const StatedTime& start,
                                      icalcomponent* calendar, Moment to, ExpansionBudget& budget) {
  std::vector<StatedTime> starts{start};
  // The start is the first occurrence of a rule: one that starts after the window has
  // nothing in it, and expanding rules is costly.
  const bool ruleReachesWindow = toMoment(start) < to;
  for (icalproperty* rule = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY);
       ruleReachesWindow && rule != nullptr && !budget.overspent();
       rule = icalcomponent_get_next_property(master, ICAL_RRULE_PROPERTY)) {
    expandRule(icalproperty_get_rrule(rule), start, to, budget, starts);
  }
  for (icalproperty* rdate = icalcomponent_get_first_property(master, ICAL_RDATE_PROPERTY);
       rdate != nullptr && budget.spend(1);
       rdate = icalcomponent_get_next_property(master, ICAL_RDATE_PROPERTY)) {
    if (auto stated = statedTime(rdate, calendar)) starts.push_back(*stated);
  }
  std::set<Moment> excluded;
  for (icalproperty* exdate = icalcomponent_get_first_property(master, ICAL_EXDATE_PROPERTY);
       exdate != nullptr && budget.spend(1);
       exdate = icalcomponent_get_next_property(master, ICAL_EXDATE_PROPERTY)) {
    if (auto stated = statedTime(exdate, calendar)) excluded.insert(toMoment(*stated));
  }
  std::set<Moment> seen;
  std::vector<StatedTime> kept;
  for (const StatedTime& s : starts) {
    const Moment at = toMoment(s);
    if (excluded.count(at) == 0 && seen.insert(at).second) kept.push_back(s);
  }
  return kept;
}

void addOccurrences(icalcomponent* master, const std::set<Moment>& overridden,
                    icalcomponent* calendar, const ItemSource& source, Moment from, Moment to,
                    ExpansionBudget& budget, std::vector<bridge::Event>& events) {
  const auto start = timeOf(master, ICAL_DTSTART_PROPERTY, calendar);
  if (!start) return;
  const Span span = spanOf(master, *start, calendar);
  const bool allDay = start->kind == StatedTime::Kind::date;
  const bool recurs = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY) != nullptr ||
                      icalcomponent_get_first_property(master, ICAL_RDATE_PROPERTY) != nullptr;
  const std::vector<StatedTime> starts =
      recurs ? recurrenceSet(master, *start, calendar, to, budget) : std::vector<StatedTime>{*start};
  for (const StatedTime& s : starts) {
    const Occurrence o = occurrence(s, span);
    if (overridden.count(o.start) != 0 || !overlaps(o, from, to)) continue;
    bridge::Event e = baseEvent(master, source, allDay);
    e.start = o.start;
    e.end = o.end;
    events.push_back(std::move(e));
  }
}

// Due components that name the moment the file states. A zoned time goes over as that
// moment in UTC: the bridge knows zones only by their system names, and a TZID may name a
// zone that only the file defines. The file keeps its own line until the due changes.
bridge::DueComponents dueComponents(const StatedTime& due) {
  if (due.kind == StatedTime::Kind::zoned) {
    const sys_seconds at = floor<seconds>(toMoment(due));
    const year_month_day date(floor<days>(at));
    const hh_mm_ss<seconds> clock(at - floor<days>(at));
    return {static_cast<int>(date.year()), static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
            clock.hours().count(), clock.minutes().count(), "UTC"};
  }
  const icaltimetype& t = due.time;
  bridge::DueComponents components{t.year, t.month, t.day, {}, {}, {}};
  if (due.kind != StatedTime::Kind::date) {
    components.hour = t.hour;
    components.minute = t.minute;
    if (due.kind == StatedTime::Kind::utc) components.timeZone = "UTC";
  }
  return components;
}

}  // namespace

ParsedCalendar parseCalendar(const std::string& fileText) {
  icalcomponent* root = text::isValidUtf8(fileText)
                           ? icalparser_parse_string(fileText.c_str())
                           : icalparser_parse_string(text::toValidUtf8(fileText).c_str());
  if (root != nullptr && icalcomponent_isa(root) != ICAL_VCALENDAR_COMPONENT &&
      icalcomponent_isa(root) != ICAL_XROOT_COMPONENT) {
    // A bare VEVENT or VTODO: wrap it so that every file reads alike.
    icalcomponent* calendar = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    icalcomponent_add_component(calendar, root);
    root = calendar;
  }
  return ParsedCalendar(root, icalcomponent_free);
}

std::string itemIdentifier(icalcomponent* component, const ItemSource& source) {
  icalproperty* uid = icalcomponent_get_first_property(component, ICAL_UID_PROPERTY);
  if (uid != nullptr && icalproperty_get_uid(uid) != nullptr && *icalproperty_get_uid(uid)) {
    return text::toValidUtf8(icalproperty_get_uid(uid));
  }
  return source.fileStem;
}

std::vector<TodoPlace> todoPlaces(icalcomponent* calendar, const ItemSource& source) {
  std::vector<TodoPlace> places;
  std::map<std::string, int> seen;
  for (icalcomponent* todo = icalcomponent_get_first_component(calendar, ICAL_VTODO_COMPONENT);
       todo != nullptr; todo = icalcomponent_get_next_component(calendar, ICAL_VTODO_COMPONENT)) {
    if (icalcomponent_get_first_property(todo, ICAL_RECURRENCEID_PROPERTY) != nullptr) continue;
    std::string identity = itemIdentifier(todo, source);
    const int occurrence = seen[identity]++;
    places.push_back({std::move(identity), source.fileStem, occurrence});
  }
  return places;
}

std::vector<bridge::Event> eventsInCalendar(icalcomponent* calendar, const ItemSource& source,
                                            Moment from, Moment to, long maxExpansionSteps) {
  return eventsWithinBudget(calendar, source, from, to, maxExpansionSteps).value_or(std::vector<bridge::Event>{});
}

std::optional<std::vector<bridge::Event>> eventsWithinBudget(icalcomponent* calendar, const ItemSource& source,
                                                             Moment from, Moment to, long maxExpansionSteps) {
  std::vector<bridge::Event> events;
  ExpansionBudget budget(maxExpansionSteps);
  // Overrides first: the instances they replace are left out of their master's expansion.
  std::map<std::string, std::set<Moment>> overridden;
  for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
       c != nullptr; c = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
    const auto recurrenceId = timeOf(c, ICAL_RECURRENCEID_PROPERTY, calendar);
    if (!recurrenceId) continue;
    overridden[itemIdentifier(c, source)].insert(toMoment(*recurrenceId));
    addOccurrences(c, {}, calendar, source, from, to, budget, events);
  }
  for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
       c != nullptr; c = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
    if (icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY) != nullptr) continue;
    addOccurrences(c, overridden[itemIdentifier(c, source)], calendar, source, from, to, budget, events);
  }
  if (budget.overspent()) return std::nullopt;
  return events;
}

std::vector<bridge::Reminder> remindersInCalendar(icalcomponent* calendar,
                                                  const ItemSource& source) {
  std::vector<bridge::Reminder> reminders;
  for (icalcomponent* todo = icalcomponent_get_first_component(calendar, ICAL_VTODO_COMPONENT);
       todo != nullptr; todo = icalcomponent_get_next_component(calendar, ICAL_VTODO_COMPONENT)) {
    if (icalcomponent_get_first_property(todo, ICAL_RECURRENCEID_PROPERTY) != nullptr) continue;
    bridge::Reminder r;
    r.identifier = itemIdentifier(todo, source);
    r.title = textOf(todo, ICAL_SUMMARY_PROPERTY);
    r.calendarIdentifier = source.calendarIdentifier;
    const auto completed = timeOf(todo, ICAL_COMPLETED_PROPERTY, calendar);
    icalproperty* status = icalcomponent_get_first_property(todo, ICAL_STATUS_PROPERTY);
    r.completed = completed.has_value() ||
                  (status != nullptr && icalproperty_get_status(status) == ICAL_STATUS_COMPLETED);
    if (completed) r.completionDate = toMoment(*completed);
    if (const auto due = timeOf(todo, ICAL_DUE_PROPERTY, calendar)) r.due = dueComponents(*due);
    int key = 0;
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
        stated.kind = icaltime_is_utc(t.time) ? StatedTime::Kind::utc : StatedTime::Kind::floating;
        a.absoluteDate = toMoment(stated);
      } else {
        a.relativeOffset = icaldurationtype_as_int(t.duration);
      }
      r.alarms.push_back(a);
    }
    reminders.push_back(std::move(r));
  }
  return reminders;
}

}  // namespace halvik::store
