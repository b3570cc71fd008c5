// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bridge/store_types.h"

namespace halvik::bridge {

// The calendar and reminders store, as the bridge's operations rely on it.
// Every call but the two asynchronous ones gives its result before it returns, on the
// calling thread. The store keeps whatever authority it needs; the bridge asks it each time
// and caches nothing.
class CalendarStore {
 public:
  using Done = std::function<void()>;
  // Called once with the reminders found, or with none when the store could give no array.
  using RemindersFound = std::function<void(std::optional<std::vector<Reminder>>)>;
  // none: search every calendar of the kind; a list: search only those calendars.
  using CalendarChoice = std::optional<std::vector<Calendar>>;

  CalendarStore() = default;
  CalendarStore(const CalendarStore&) = delete;
  CalendarStore& operator=(const CalendarStore&) = delete;
  virtual ~CalendarStore() = default;

  // The permission state for one kind of data, as a number: 0 not determined, 1 restricted,
  // 2 denied, 3 full, 4 write only. Other values may come and read as denied.
  virtual int authorizationStatus(EntityType type) = 0;

  // Asks for access to one kind of data and returns at once. `done` is called exactly once,
  // on any thread, when the question is settled; it may never come if the store hangs.
  virtual void requestAccess(EntityType type, Done done) = 0;

  // The calendars of one kind, in an order that is the same from run to run.
  virtual std::vector<Calendar> calendars(EntityType type) = 0;
  virtual std::optional<Calendar> defaultCalendarForNewReminders() = 0;
  virtual std::optional<Calendar> calendarWithIdentifier(const std::string& identifier) = 0;
  // The event or reminder whose calendar item identifier this is, or none.
  virtual std::optional<CalendarItem> calendarItemWithIdentifier(const std::string& identifier) = 0;

  // Every event that overlaps [from, to), in no particular order.
  virtual std::vector<Event> events(Moment from, Moment to, const CalendarChoice& calendars) = 0;

  // Both searches return at once and call `found` once, possibly on another thread, or never.
  virtual void fetchIncompleteReminders(const CalendarChoice& lists, RemindersFound found) = 0;
  virtual void fetchCompletedReminders(Moment since, const CalendarChoice& lists,
                                       RemindersFound found) = 0;

  // Stores the reminder at once. A reminder with an empty identifier is new: the store gives
  // it an identifier, written back into `reminder`. A store that made the change to a newer
  // version of the reminder than the one it handed out writes back what it stored. False
  // when the store refused the save; then nothing of the change is stored.
  virtual bool saveReminder(Reminder& reminder) = 0;
};

}  // namespace halvik::bridge
