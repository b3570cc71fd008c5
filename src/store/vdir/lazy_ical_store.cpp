// SPDX-License-Identifier: MIT
#include "store/vdir/lazy_ical_store.h"

#include <future>
#include <utility>

#include "bridge/failure.h"
#include "bridge/messages.h"
#include "store/vdir/folder_access.h"

namespace halvik::store {

LazyIcalStore::LazyIcalStore(StoreRoot root, StoreModuleLoader& loader, std::optional<CacheSettings> cache,
                             std::string moduleFile, Clock clock)
    : root_(std::move(root)), loader_(loader), cache_(std::move(cache)), moduleFile_(std::move(moduleFile)),
      clock_(std::move(clock)) {}

bridge::CalendarStore& LazyIcalStore::loaded() {
  const StoreModule* module = loader_.module();
  if (module == nullptr) bridge::fail(bridge::messages::failed, bridge::messages::storeMissing);
  return *module->store;
}

// Answers only from the cache: the files it lists for its own identity are checked as they
// are, and nothing is parsed. Where no cache was kept (no cache folder, or a first run), it
// is not tried at all: listing the store for it would be in vain.
CachedReading LazyIcalStore::cachedReading(bridge::EntityType type) {
  const std::string kindFolder = root_.kindFolder(type);
  return CachedReading(cache_, root_.path, kindFolder,
                       [&] { return cacheIdentity(kindFolder, moduleFile_, std::nullopt); }, clock_());
}

// The one answer that needs no item file, and the one asked for most: a status request.
int LazyIcalStore::authorizationStatus(bridge::EntityType type) {
  return folderStatus(root_.kindFolder(type));
}

void LazyIcalStore::requestAccess(bridge::EntityType type, Done done) {
  loaded().requestAccess(type, std::move(done));
}

std::vector<bridge::Calendar> LazyIcalStore::calendars(bridge::EntityType type) {
  return calendarsOf(root_, type);
}

std::optional<bridge::Calendar> LazyIcalStore::defaultCalendarForNewReminders() {
  return defaultReminderList(root_);
}

std::optional<bridge::Calendar> LazyIcalStore::calendarWithIdentifier(const std::string& identifier) {
  return calendarNamed(root_, identifier);
}

std::optional<bridge::CalendarItem> LazyIcalStore::calendarItemWithIdentifier(
    const std::string& identifier) {
  return loaded().calendarItemWithIdentifier(identifier);
}

std::vector<bridge::Event> LazyIcalStore::events(bridge::Moment from, bridge::Moment to,
                                                 const CalendarChoice& calendars) {
  if (CachedReading reading = cachedReading(bridge::EntityType::event); reading.hasKeptCache()) {
    const auto paths = itemPaths(root_.kindFolder(bridge::EntityType::event), calendars);
    if (auto events = eventsOfFiles(reading, paths, calendars, from, to, {})) return std::move(*events);
  }
  return loaded().events(from, to, calendars);
}

// As in the full store, the reading for the open reminders is kept for the completed ones.
// It is tried here, on the caller's thread, so that a module that cannot be loaded still
// ends the operation where it can answer.
void LazyIcalStore::fetchIncompleteReminders(const CalendarChoice& lists, RemindersFound found) {
  lastReading_.reset();
  if (CachedReading reading = cachedReading(bridge::EntityType::reminder); reading.hasKeptCache()) {
    const auto paths = itemPaths(root_.kindFolder(bridge::EntityType::reminder), std::nullopt);
    if (auto reminders = remindersOfFiles(reading, paths, {})) {
      std::promise<std::vector<FoundTodo>> ready;
      ready.set_value(std::move(*reminders));
      lastReading_ = ready.get_future().share();
      searchReminders(*lastReading_, lists, openReminders(), std::move(found));
      return;
    }
  }
  loaded().fetchIncompleteReminders(lists, std::move(found));
}

void LazyIcalStore::fetchCompletedReminders(bridge::Moment since, const CalendarChoice& lists,
                                            RemindersFound found) {
  if (auto reading = std::exchange(lastReading_, std::nullopt)) {
    searchReminders(*reading, lists, remindersCompletedSince(since), std::move(found));
    return;
  }
  loaded().fetchCompletedReminders(since, lists, std::move(found));
}

bool LazyIcalStore::saveReminder(bridge::Reminder& reminder) {
  lastReading_.reset();
  return loaded().saveReminder(reminder);
}

}  // namespace halvik::store
