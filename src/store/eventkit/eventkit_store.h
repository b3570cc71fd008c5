// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "bridge/calendar_store.h"

namespace halvik::store {

// The bridge's store over the platform's EventKit. One object holds one EKEventStore and the
// platform objects it handed out, so that a reminder read with calendarItemWithIdentifier can
// be changed and saved. It only translates: every decision stays in the bridge.
//
// Plain C++ to its users, so that C++ sources can make one; the platform objects live in
// eventkit_store.mm. Every call makes and drains its own autorelease pool, so it may be
// called without one.
class EventKitStore : public bridge::CalendarStore {
 public:
  EventKitStore();
  ~EventKitStore() override;

  int authorizationStatus(bridge::EntityType type) override;
  void requestAccess(bridge::EntityType type, Done done) override;
  std::vector<bridge::Calendar> calendars(bridge::EntityType type) override;
  std::optional<bridge::Calendar> defaultCalendarForNewReminders() override;
  std::optional<bridge::Calendar> calendarWithIdentifier(const std::string& identifier) override;
  std::optional<bridge::CalendarItem> calendarItemWithIdentifier(
      const std::string& identifier) override;
  std::vector<bridge::Event> events(bridge::Moment from, bridge::Moment to,
                                    const CalendarChoice& calendars) override;
  void fetchIncompleteReminders(const CalendarChoice& lists, RemindersFound found) override;
  void fetchCompletedReminders(bridge::Moment since, const CalendarChoice& lists,
                               RemindersFound found) override;
  bool saveReminder(bridge::Reminder& reminder) override;

 private:
  struct PlatformObjects;
  std::unique_ptr<PlatformObjects> objects_;
};

}  // namespace halvik::store
