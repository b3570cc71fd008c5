// SPDX-License-Identifier: MIT
#include <chrono>
#include <utility>

#include "bridge/access.h"
#include "bridge/clean.h"
#include "bridge/due_day.h"
#include "bridge/due_moment.h"
#include "bridge/due_words.h"
#include "bridge/failure.h"
#include "bridge/identifiers.h"
#include "bridge/messages.h"
#include "bridge/move_alarms.h"
#include "bridge/operations.h"
#include "bridge/wall_time.h"

namespace halvik::bridge {
namespace {

// Three operations complete, add and update reminders. Each requires full access first, works on a
// Reminder value in memory and saves it once at the end, so a failed check leaves the store
// unchanged. Checks report through `fail`, and the code after them relies on it not returning.
// Fields are looked up as pointers into the request, null when the key is absent, which keeps a
// missing key apart from a JSON null.
const Json* field(const Json& request, const char* key) {
  const auto found = request.find(key);
  return found == request.end() ? nullptr : &*found;
}

bool isIdField(const Json* value) {
  // The order matters: get_ref throws on a value that is not a string.
  return value != nullptr && value->is_string() && isId(value->get_ref<const std::string&>());
}

Reminder existingReminder(CalendarStore& store, const std::string& identifier) {
  std::optional<CalendarItem> item = store.calendarItemWithIdentifier(identifier);
  // The store looks up calendar items of more than one kind, so an id that names something other
  // than a reminder is answered as gone.
  if (!item || !std::holds_alternative<Reminder>(*item)) {
    fail(messages::notFound, messages::reminderGone);
  }
  return std::get<Reminder>(std::move(*item));
}

std::string wordsOf(const Json* title) {
  if (title == nullptr || !title->is_string()) fail(messages::badRequest, messages::title);
  // Emptiness is judged after cleaning, and the cleaned text is what gets saved.
  std::string cleaned = clean(title->get<std::string>());
  if (cleaned.empty()) fail(messages::badRequest, messages::needsWords);
  return cleaned;
}

// Takes year, month and day in that order and sets nothing else; a time of day is added by the
// caller when one is to be kept.
DueComponents dayComponents(const std::array<long long, 3>& day) {
  DueComponents components;
  components.year = day[0];
  components.month = day[1];
  components.day = day[2];
  return components;
}

Calendar listToAddTo(CalendarStore& store, const Json* list) {
  const std::optional<Calendar> defaultList = store.defaultCalendarForNewReminders();
  // A "list" that is not a string counts as absent and leads to the default list, while a string
  // that names no usable list fails and never falls back.
  if (list != nullptr && list->is_string()) {
    const auto& identifier = list->get_ref<const std::string&>();
    std::optional<Calendar> chosen;
    if (isId(identifier)) chosen = store.calendarWithIdentifier(identifier);
    if (!chosen || (chosen->allowedEntityTypes & reminderEntityMask) == 0) {
      fail(messages::notFound, messages::listGone);
    }
    return *chosen;
  }
  // Checked only here, so a named list works even when there is no default one.
  if (!defaultList) fail(messages::notFound, messages::noListToAddTo);
  return *defaultList;
}

// The time of day that a new due day keeps: the old due's as the user sees it. Components
// in a zone of their own (UTC as some peers write it, or any other zone) are read at their
// moment in the user's zone, since the new components carry no zone and mean the user's.
std::pair<long long, long long> keptTimeOfDay(const DueComponents& old, const std::optional<Moment>& oldDue) {
  // `hour` must be set, which `changeDue` checks before it calls. A missing minute counts as 0.
  if (!old.timeZone || !oldDue) return {*old.hour, old.minute.value_or(0)};
  const auto wall = localWallTimeOf(std::chrono::floor<std::chrono::seconds>(*oldDue));
  // Taking away the wall day's midnight leaves the time of day: an old due of 08:30 UTC, for a
  // user one hour ahead, is 09:30 on the wall and gives 9 and 30.
  const std::chrono::hh_mm_ss clock(wall - std::chrono::floor<std::chrono::days>(wall));
  return {clock.hours().count(), clock.minutes().count()};
}

// A new due day keeps the time of day the old due date had, so a reminder due at 09:30
// moves to 09:30 on the new day.
void changeDue(Reminder& reminder, const Json& due, const TimeZones& zones) {
  std::optional<Moment> oldDue;
  // Read before `reminder.due` is replaced, since `moveAlarms` needs the old moment to find the
  // alarms that belong to it.
  if (reminder.due) oldDue = momentFromComponents(*reminder.due, zones);
  std::optional<Moment> newDue;
  if (due.is_null()) {
    // `newDue` stays empty here, so alarms near the old moment are removed and not replaced.
    reminder.due.reset();
  } else {
    std::optional<std::array<long long, 3>> day;
    if (due.is_string()) day = dueDay(due.get<std::string>());
    if (!day) fail(messages::badRequest, messages::dueForUpdate);
    DueComponents components = dayComponents(*day);
    // Must come before the assignment below, which overwrites the old components. A due day
    // without an hour stays without one.
    if (reminder.due && reminder.due->hour) {
      const auto [hour, minute] = keptTimeOfDay(*reminder.due, oldDue);
      components.hour = hour;
      components.minute = minute;
    }
    reminder.due = components;
    newDue = momentFromComponents(components, zones);
  }
  moveAlarms(reminder, oldDue, newDue);
}

}  // namespace

Json completeOperation(const Json& request, BridgeContext& context) {
  requireFully(context.store, EntityType::reminder);
  const Json* id = field(request, "id");
  const Json* done = field(request, "done");
  if (!isIdField(id) || done == nullptr || !done->is_boolean()) {
    fail(messages::badRequest, messages::idAndDone);
  }
  Reminder reminder = existingReminder(context.store, id->get<std::string>());
  // False marks the reminder as open again.
  reminder.completed = done->get<bool>();
  if (!context.store.saveReminder(reminder)) fail(messages::failed, messages::changeRefused);
  // Cleaning applies to the answer only; the title saved above is the stored one, unchanged.
  return {{"id", *id}, {"done", reminder.completed}, {"title", clean(reminder.title)}};
}

Json addOperation(const Json& request, BridgeContext& context) {
  requireFully(context.store, EntityType::reminder);
  const std::string title = wordsOf(field(request, "title"));
  const Calendar list = listToAddTo(context.store, field(request, "list"));
  Reminder reminder;
  reminder.title = title;
  reminder.calendarIdentifier = list.identifier;
  // A "due" that is null or otherwise not a string is passed over, and the reminder is saved
  // without a due day; only a string that is not a day fails.
  if (const Json* due = field(request, "due"); due != nullptr && due->is_string()) {
    const auto day = dueDay(due->get<std::string>());
    if (!day) fail(messages::badRequest, messages::dueForAdd);
    reminder.due = dayComponents(*day);
  }
  if (!context.store.saveReminder(reminder)) {
    fail(messages::failed, messages::newReminderRefused);
  }
  // The reminder was built here without an identifier, so this has to be read after the save.
  return {{"id", reminder.identifier}, {"list", list.identifier}};
}

Json updateOperation(const Json& request, BridgeContext& context) {
  requireFully(context.store, EntityType::reminder);
  const Json* id = field(request, "id");
  if (!isIdField(id)) fail(messages::badRequest, messages::id);
  Reminder reminder = existingReminder(context.store, id->get<std::string>());
  // An absent title keeps the old one, while one that is present but unusable fails the whole
  // update before anything is saved.
  if (const Json* title = field(request, "title")) reminder.title = wordsOf(title);
  // A null "due" is a present field, so it reaches `changeDue` and clears the due day.
  if (const Json* due = field(request, "due")) changeDue(reminder, *due, context.zones);
  if (!context.store.saveReminder(reminder)) fail(messages::failed, messages::changeRefused);
  return {{"id", *id}, {"title", clean(reminder.title)}, {"due", dueWords(reminder, context.zones)}};
}

}  // namespace halvik::bridge
