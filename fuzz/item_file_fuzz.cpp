// SPDX-License-Identifier: MIT
// One item file, whatever it holds, read the way the bridge reads it: its events over
// windows and wider spans, and its to-dos. What must hold of every reading:
// - the prefilter never passes over a file in which the reading finds events for the span;
// - what the cache writes of a reading reads back as it was;
// - the events kept for a wider span, cut to a window, are that window's events, in order;
//   where only the earliest of them were kept, the earliest an answer holds.
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "store/cache/item_records.h"
#include "store/ical/event_prefilter.h"
#include "store/ical/ical_items.h"
#include "store/ical/item_limits.h"
#include "store/vdir/earliest_events.h"
#include "store/zones/system_zones.h"

// Equality of what a reading gives, for the invariants below. Every member is named, so
// that one added to a record stops the build until it is compared here too.
namespace halvik::bridge {
bool operator==(const Alarm& a, const Alarm& b) {
  const auto& [absoluteDate, relativeOffset, storeKey] = a;
  return std::tie(absoluteDate, relativeOffset, storeKey) == std::tie(b.absoluteDate, b.relativeOffset, b.storeKey);
}
bool operator==(const DueComponents& a, const DueComponents& b) {
  const auto& [year, month, day, hour, minute, timeZone] = a;
  return std::tie(year, month, day, hour, minute, timeZone) == std::tie(b.year, b.month, b.day, b.hour, b.minute, b.timeZone);
}
bool operator==(const Reminder& a, const Reminder& b) {
  const auto& [identifier, title, calendar, completed, completionDate, due, alarms] = a;
  return std::tie(identifier, title, calendar, completed, completionDate, due, alarms) ==
         std::tie(b.identifier, b.title, b.calendarIdentifier, b.completed, b.completionDate, b.due, b.alarms);
}
bool operator==(const Event& a, const Event& b) {
  const auto& [eventIdentifier, itemIdentifier, title, calendar, start, end, allDay, location, url] = a;
  return std::tie(eventIdentifier, itemIdentifier, title, calendar, start, end, allDay, location, url) ==
         std::tie(b.eventIdentifier, b.calendarItemIdentifier, b.title, b.calendarIdentifier, b.start, b.end, b.allDay,
                  b.location, b.url);
}
}  // namespace halvik::bridge
namespace halvik::store {
bool operator==(const FoundTodo& a, const FoundTodo& b) {
  const auto& [identity, fileStem, occurrence] = a.place;
  return a.reminder == b.reminder &&
         std::tie(identity, fileStem, occurrence) == std::tie(b.place.identity, b.place.fileStem, b.place.occurrence);
}
}  // namespace halvik::store

namespace {

using namespace std::chrono;
using halvik::bridge::Event;
using halvik::bridge::Moment;
using halvik::store::FileEvents;
using halvik::store::FoundTodo;

void require(bool condition) {
  if (!condition) std::abort();
}

const halvik::store::ItemLimits limits;
const halvik::store::ItemSource source{"work", "file"};

// As the store reads a file: held to the limits first, then parsed; none when its
// recurrences are over budget for the span.
struct Reading {
  halvik::store::ParsedCalendar calendar{nullptr, icalcomponent_free};
  explicit Reading(const std::string& text) {
    if (!halvik::store::textWithinLimits(text, limits)) return;
    calendar = halvik::store::parseCalendar(text);
    if (calendar && !halvik::store::zonesWithinLimits(calendar.get(), limits)) calendar.reset();
  }
  std::optional<FileEvents> events(Moment from, Moment to, std::size_t maxEvents = halvik::bridge::maxItems) const {
    if (!calendar) return FileEvents{};
    return halvik::store::eventsWithinBudget(calendar.get(), source, from, to, limits, maxEvents);
  }
  std::vector<FoundTodo> todos() const {
    std::vector<FoundTodo> todos;
    if (!calendar) return todos;
    auto reminders = halvik::store::remindersInCalendar(calendar.get(), source);
    auto places = halvik::store::todoPlaces(calendar.get(), source);
    for (std::size_t i = 0; i < reminders.size() && i < places.size(); ++i) {
      todos.push_back({std::move(reminders[i]), std::move(places[i])});
    }
    return todos;
  }
};

// The events of a reading that belong to the answer for [from, to).
std::vector<Event> cutTo(const std::vector<Event>& events, Moment from, Moment to) {
  std::vector<Event> kept;
  for (const Event& e : events) {
    if (halvik::store::overlapsWindow(*e.start, *e.end, from, to)) kept.push_back(e);
  }
  return kept;
}

std::vector<Event> throughTheCache(const FileEvents& found, Moment from, Moment to) {
  std::vector<Event> decoded;
  bool complete = !found.complete;
  require(halvik::store::decodeEvents(halvik::store::encodeEvents(found.events, found.complete), from, to, decoded,
                                      complete));
  require(complete == found.complete);
  return decoded;
}

// The earliest events an answer holds, in the file's order.
std::vector<Event> earliest(std::vector<Event> events) {
  halvik::store::EarliestEvents kept(halvik::bridge::maxItems);
  kept.add(0, std::move(events));
  return kept.take();
}

// The prefilter must not pass over what the reading finds in [from, to).
void checkPrefilter(const std::string& text, const std::vector<Event>& events, Moment from, Moment to) {
  if (!cutTo(events, from, to).empty()) require(!halvik::store::clearlyOutsideWindow(text, from, to));
}

// Windows a dashboard asks for (a day, a week, a month) around the seeds' dates, and a span
// of weeks before and a year after them all, as the cache keeps for a file seen twice.
struct Window {
  Moment from, to;
};
const Window windows[] = {
    {sys_days(2026y / 11 / 24), sys_days(2026y / 11 / 25)},
    {sys_days(2026y / 11 / 23), sys_days(2026y / 11 / 30)},
    {sys_days(2026y / 11 / 1), sys_days(2026y / 12 / 2)},
};
const Window span{sys_days(2026y / 9 / 27), sys_days(2027y / 12 / 31)};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The zone furthest from UTC, so that the prefilter's margins are tried hardest.
  setenv("TZ", "Pacific/Kiritimati", 1);
  halvik::store::prepareZones();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Reading reading(text);
  // As the cache keeps a wider span: more than an answer holds, and only when complete.
  auto wide = reading.events(span.from, span.to, 2 * halvik::bridge::maxItems);
  if (wide) checkPrefilter(text, wide->events, span.from, span.to);
  if (wide && !wide->complete) wide.reset();
  for (const Window& w : windows) {
    const auto found = reading.events(w.from, w.to);
    if (!found) continue;
    const std::vector<Event> answer = cutTo(found->events, w.from, w.to);
    checkPrefilter(text, found->events, w.from, w.to);
    require(throughTheCache(*found, w.from, w.to) == answer);
    if (wide) require(earliest(throughTheCache(*wide, w.from, w.to)) == answer);
  }
  const std::vector<FoundTodo> todos = reading.todos();
  std::vector<FoundTodo> decoded;
  require(halvik::store::decodeTodos(halvik::store::encodeTodos(todos), source.fileStem, decoded));
  require(decoded == todos);
  return 0;
}
