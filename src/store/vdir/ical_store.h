// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <string>

#include "bridge/calendar_store.h"
#include "store/vdir/cached_reading.h"
#include "store/vdir/item_files.h"
#include "store/vdir/reminder_search.h"
#include "store/ical/todo_place.h"
#include "store/ical/item_limits.h"
#include "store/vdir/vdir.h"

namespace halvik::store {

// Calendars and reminders kept as folders of iCalendar files (see vdir.h), the layout that
// vdirsyncer syncs with CalDAV servers and that khal and todoman read and write.
// Files that do not parse, hold no event or to-do, or are past `limits`, are skipped and
// never rewritten.
// Reminder searches call back from a thread of the store's own.
// A save takes its list folder's lock (see FolderLock), waiting at most `lockWait`, and then
// makes the change to the file as it is by then; when it had to apply the change to a newer
// version, the reminder given to saveReminder is set to what was stored.
// With cache settings, what each item file yields is kept between runs (see CachedReading);
// a save always reads the file itself.
class IcalStore : public bridge::CalendarStore {
 public:
  using Clock = std::function<bridge::Moment()>;
  static constexpr std::chrono::milliseconds defaultLockWait{10000};
  explicit IcalStore(StoreRoot root, Clock clock = systemNow, ItemLimits limits = {},
                     std::chrono::milliseconds lockWait = defaultLockWait,
                     std::optional<CacheSettings> cache = std::nullopt);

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

  static bridge::Moment systemNow();

 private:
  // A reminder as it was read, with the file version it came from and its place there.
  struct ReadReminder {
    ItemFile file;
    bridge::Reminder reminder;
    TodoPlace place;
  };
  std::optional<ReadReminder> findReminder(const std::string& identifier);
  std::optional<bridge::Reminder> saveOverLatest(const ReadReminder& before, const bridge::Reminder& after);
  bool saveNew(bridge::Reminder& reminder);

  StoreRoot root_;
  Clock clock_;
  std::chrono::milliseconds lockWait_;
  ItemLimits limits_;
  std::optional<CacheSettings> cache_;
  std::map<std::string, ReadReminder> read_;
  std::optional<RemindersReading> lastReading_;  // see fetchIncompleteReminders
};

}  // namespace halvik::store
