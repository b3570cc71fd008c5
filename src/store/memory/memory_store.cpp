// SPDX-License-Identifier: MIT
#include "store/memory/memory_store.h"

#include <algorithm>

namespace halvik::store {
namespace {

// An unset choice lets every calendar through, but a set and empty one lets none through, since
// any_of over no elements is false.
bool inChoice(const std::string& calendarIdentifier,
              const bridge::CalendarStore::CalendarChoice& choice) {
  if (!choice) return true;
  return std::any_of(choice->begin(), choice->end(),
                     [&](const Calendar& c) { return c.identifier == calendarIdentifier; });
}

// Gives a copy of the first match, so changing the result leaves the stored calendar as it was.
std::optional<Calendar> findCalendar(const std::vector<Calendar>& calendars,
                                     const std::string& identifier) {
  for (const Calendar& c : calendars) {
    if (c.identifier == identifier) return c;
  }
  return std::nullopt;
}

}  // namespace

// Destroying a thread that is still joinable would end the process. Joining waits out the
// remaining delays, and callbacks may still run meanwhile, so whatever they refer to must outlive
// the store.
MemoryStore::~MemoryStore() {
  for (std::thread& t : deliveries_) t.join();
}

int MemoryStore::authorizationStatus(EntityType type) { return status[type]; }

void MemoryStore::requestAccess(EntityType type, Done done) {
  ++accessRequests;
  // The status changes before the callback runs, so a callback that asks for it sees the new one.
  if (auto after = statusAfterRequest.find(type); after != statusAfterRequest.end()) {
    status[type] = after->second;
  }
  if (accessRequestCallsBack) done();
}

std::vector<Calendar> MemoryStore::calendars(EntityType type) {
  return type == EntityType::event ? eventCalendars : reminderLists;
}

std::optional<Calendar> MemoryStore::defaultCalendarForNewReminders() {
  if (!defaultReminderList) return std::nullopt;
  return findCalendar(reminderLists, *defaultReminderList);
}

// When a reminder list and an event calendar share an identifier, the list wins.
std::optional<Calendar> MemoryStore::calendarWithIdentifier(const std::string& identifier) {
  if (auto list = findCalendar(reminderLists, identifier)) return list;
  return findCalendar(eventCalendars, identifier);
}

std::optional<bridge::CalendarItem> MemoryStore::calendarItemWithIdentifier(
    const std::string& identifier) {
  for (const Reminder& r : reminders) {
    if (r.identifier == identifier) return r;
  }
  for (const Event& e : storedEvents) {
    if (e.calendarItemIdentifier == identifier) return e;
  }
  return std::nullopt;
}

// Both range ends are exclusive for events that merely touch them. For 10:00 to 11:00, an event
// from 9:00 to 10:00 is left out because its end is not after `from`, and one starting at 11:00
// because its start is not before `to`.
std::vector<Event> MemoryStore::events(Moment from, Moment to, const CalendarChoice& calendars) {
  std::vector<Event> found;
  for (const Event& e : storedEvents) {
    if (!inChoice(e.calendarIdentifier.value_or(""), calendars)) continue;
    // Events without a start or an end are handed out as they are, so that the bridge's own
    // handling of them can be seen.
    if (e.start && e.end && (*e.start >= to || *e.end <= from)) continue;
    found.push_back(e);
  }
  return found;
}

void MemoryStore::fetchIncompleteReminders(const CalendarChoice& lists, RemindersFound found) {
  std::vector<Reminder> matching;
  for (const Reminder& r : reminders) {
    if (!r.completed && inChoice(r.calendarIdentifier, lists)) matching.push_back(r);
  }
  deliver(std::move(matching), std::move(found));
}

void MemoryStore::fetchCompletedReminders(Moment since, const CalendarChoice& lists,
                                          RemindersFound found) {
  std::vector<Reminder> matching;
  for (const Reminder& r : reminders) {
    // A completed reminder without a completion date is never found; one completed exactly at
    // `since` is.
    if (r.completed && r.completionDate && *r.completionDate >= since &&
        inChoice(r.calendarIdentifier, lists)) {
      matching.push_back(r);
    }
  }
  deliver(std::move(matching), std::move(found));
}

void MemoryStore::deliver(std::vector<Reminder> found, RemindersFound callback) {
  ++fetches;
  std::optional<std::vector<Reminder>> result;
  // With fetchGivesNoArray the callback gets an empty optional, which differs from an empty
  // vector, the answer when nothing matched.
  if (!fetchGivesNoArray) result = std::move(found);
  switch (delivery) {
    case Delivery::atOnce:
      callback(std::move(result));
      break;
    case Delivery::laterFromThread:
      // The thread works on its own copies and touches no member, so it needs no lock, and changes
      // to the reminders or the delay after the fetch do not reach it.
      deliveries_.emplace_back([delay = deliveryDelay, result = std::move(result),
                                callback = std::move(callback)]() mutable {
        std::this_thread::sleep_for(delay);
        callback(std::move(result));
      });
      break;
    case Delivery::never:
      // Keeping the callback holds what it captured alive until the store is destroyed.
      neverCalled_.push_back(std::move(callback));
      break;
  }
}

bool MemoryStore::saveReminder(Reminder& reminder) {
  ++saves;
  if (refuseSaves) return false;
  // The new identifier is written to the caller's object before the copy is stored, so both carry
  // it; the first is "memory-reminder-1".
  if (reminder.identifier.empty()) {
    reminder.identifier = "memory-reminder-" + std::to_string(nextIdentifier_++);
    reminders.push_back(reminder);
    return true;
  }
  // A known identifier replaces the whole stored reminder; an unknown one is refused and adds
  // nothing.
  for (Reminder& stored : reminders) {
    if (stored.identifier == reminder.identifier) {
      stored = reminder;
      return true;
    }
  }
  return false;
}

// The pointer leads into the vector, so saving a new reminder may leave it dangling.
const Reminder* MemoryStore::reminder(const std::string& identifier) const {
  for (const Reminder& r : reminders) {
    if (r.identifier == identifier) return &r;
  }
  return nullptr;
}

}  // namespace halvik::store
