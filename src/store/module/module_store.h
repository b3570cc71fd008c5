// SPDX-License-Identifier: MIT
#pragma once

#include "bridge/calendar_store.h"
#include "bridge/time_zones.h"
#include "store/module/module_loader.h"

namespace halvik::store {

// The store of a module, loaded by the first call. When the module cannot be loaded, both
// access words are "restricted" (the store cannot be reached, and asking changes nothing),
// there are no lists, and every other call ends the operation with a "failed" answer.
class ModuleStore : public bridge::CalendarStore {
 public:
  explicit ModuleStore(StoreModuleLoader& loader) : loader_(loader) {}

  int authorizationStatus(bridge::EntityType type) override;
  void requestAccess(bridge::EntityType type, Done done) override;
  std::vector<bridge::Calendar> calendars(bridge::EntityType type) override;
  std::optional<bridge::Calendar> defaultCalendarForNewReminders() override;
  std::optional<bridge::Calendar> calendarWithIdentifier(const std::string& identifier) override;
  std::optional<bridge::CalendarItem> calendarItemWithIdentifier(const std::string& identifier) override;
  std::vector<bridge::Event> events(bridge::Moment from, bridge::Moment to, const CalendarChoice& calendars) override;
  void fetchIncompleteReminders(const CalendarChoice& lists, RemindersFound found) override;
  void fetchCompletedReminders(bridge::Moment since, const CalendarChoice& lists, RemindersFound found) override;
  bool saveReminder(bridge::Reminder& reminder) override;

 private:
  bridge::CalendarStore& loaded();

  StoreModuleLoader& loader_;
};

// The time zones of a module, loaded by the first call; none known when it cannot be.
class ModuleTimeZones : public bridge::TimeZones {
 public:
  explicit ModuleTimeZones(StoreModuleLoader& loader) : loader_(loader) {}
  std::optional<bridge::Moment> momentAt(const std::string& name, const bridge::WallClock& time) const override;

 private:
  StoreModuleLoader& loader_;
};

}  // namespace halvik::store
