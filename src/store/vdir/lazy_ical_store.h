// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>

#include "bridge/calendar_store.h"
#include "store/vdir/cached_reading.h"
#include "store/module/module_loader.h"
#include "store/vdir/reminder_search.h"
#include "store/vdir/vdir.h"

namespace halvik::store {

// The iCalendar store as the shipped bridge runs it. Access words and the collections come
// straight from the folders, as the full store gives them. Events and reminders come from
// the cache the full store keeps (see CachedReading) when it holds every file as it is now;
// otherwise, like every other call, they go to the store in the module, which is loaded
// then, and which reads the changed files and keeps them. A module that cannot be loaded
// ends the operation with a "failed" answer.
class LazyIcalStore : public bridge::CalendarStore {
 public:
  using Clock = std::function<bridge::Moment()>;
  // `moduleFile` is the module that `loader` loads, whose readings the cache must hold.
  LazyIcalStore(StoreRoot root, StoreModuleLoader& loader, std::optional<CacheSettings> cache,
                std::string moduleFile, Clock clock);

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
  bridge::CalendarStore& loaded();
  CachedReading cachedReading(bridge::EntityType type);

  StoreRoot root_;
  StoreModuleLoader& loader_;
  std::optional<CacheSettings> cache_;
  std::string moduleFile_;
  Clock clock_;
  std::optional<RemindersReading> lastReading_;  // see fetchIncompleteReminders
};

}  // namespace halvik::store
