// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/calendar_store.h"

namespace halvik::store {

using bridge::Calendar;
using bridge::EntityType;
using bridge::Event;
using bridge::Moment;
using bridge::Reminder;

// A store held in memory: plain data that a test fills, runs the bridge on and reads back.
// Faults are data too.
class MemoryStore : public bridge::CalendarStore {
 public:
  // How a reminder search calls back.
  enum class Delivery {
    atOnce,           // on the calling thread, before the fetch returns
    laterFromThread,  // from a thread of the store's own, after `deliveryDelay`
    never,            // the callback is kept and never called
  };

  std::map<EntityType, int> status{{EntityType::event, 0}, {EntityType::reminder, 0}};
  // The status an access request leaves behind, per kind; unset: the status is unchanged.
  std::map<EntityType, int> statusAfterRequest;
  bool accessRequestCallsBack = true;

  std::vector<Calendar> eventCalendars;
  std::vector<Calendar> reminderLists;
  std::optional<std::string> defaultReminderList;
  std::vector<Event> storedEvents;
  std::vector<Reminder> reminders;

  Delivery delivery = Delivery::atOnce;
  std::chrono::milliseconds deliveryDelay{20};
  bool fetchGivesNoArray = false;
  bool refuseSaves = false;

  // What the bridge asked of the store.
  int accessRequests = 0;
  int fetches = 0;
  int saves = 0;

  MemoryStore() = default;
  ~MemoryStore() override;

  int authorizationStatus(EntityType type) override;
  void requestAccess(EntityType type, Done done) override;
  std::vector<Calendar> calendars(EntityType type) override;
  std::optional<Calendar> defaultCalendarForNewReminders() override;
  std::optional<Calendar> calendarWithIdentifier(const std::string& identifier) override;
  std::optional<bridge::CalendarItem> calendarItemWithIdentifier(
      const std::string& identifier) override;
  std::vector<Event> events(Moment from, Moment to, const CalendarChoice& calendars) override;
  void fetchIncompleteReminders(const CalendarChoice& lists, RemindersFound found) override;
  void fetchCompletedReminders(Moment since, const CalendarChoice& lists,
                               RemindersFound found) override;
  bool saveReminder(Reminder& reminder) override;

  // The stored reminder with this identifier; for tests.
  const Reminder* reminder(const std::string& identifier) const;

 private:
  void deliver(std::vector<Reminder> found, RemindersFound callback);

  std::vector<std::thread> deliveries_;
  std::vector<RemindersFound> neverCalled_;
  int nextIdentifier_ = 1;
};

}  // namespace halvik::store
