/*
 * Forwards calendar-store and time-zone calls to a module that is loaded the first time one of
 * them needs it. Store calls go through loaded(), which asks the loader for the module and fails
 * the operation when there is none, while a time-zone question then gets an empty answer. The
 * authorization status comes from the root's folder for the kind alone, so asking for it loads
 * nothing. The store keeps a reference to its loader, which therefore has to outlive it.
 */
#include "store/lazy_ical_store.h"

#include "bridge/failure.h"
#include "bridge/messages.h"
#include "store/ical/folder_access.h"
#include "store/module_file.h"

namespace halvik::store {

IcalModuleLoader::IcalModuleLoader(std::string path) : path_(std::move(path)) {}

const IcalModule* IcalModuleLoader::module() {
  // Concurrent callers wait here until the first has finished, so they see module_ and loaded_
  // complete. Returning early counts as done too: a failed load is not tried again.
  std::call_once(once_, [this] {
    if (path_.empty()) return;
    // A file that loads but lacks the symbol gives null here as well, and loaded_ stays false.
    if (auto entry = reinterpret_cast<IcalModuleEntry>(loadModuleEntry(path_, icalModuleEntry))) {
      module_ = entry();
      loaded_ = true;
    }
  });
  return loaded_ ? &module_ : nullptr;
}

LazyIcalStore::LazyIcalStore(StoreRoot root, IcalModuleLoader& loader)
    : root_(std::move(root)), loader_(loader) {}

bridge::CalendarStore& LazyIcalStore::loaded() {
  const IcalModule* module = loader_.module();
  // The dereference below relies on fail not returning.
  if (module == nullptr) bridge::fail(bridge::messages::failed, bridge::messages::storeMissing);
  return *module->store;
}

// The one answer that needs no item file, and the one asked for most: a status request.
int LazyIcalStore::authorizationStatus(bridge::EntityType type) {
  return folderStatus(root_.kindFolder(type));
}

void LazyIcalStore::requestAccess(bridge::EntityType type, Done done) {
  loaded().requestAccess(type, std::move(done));
}

std::vector<bridge::Calendar> LazyIcalStore::calendars(bridge::EntityType type) {
  return loaded().calendars(type);
}

std::optional<bridge::Calendar> LazyIcalStore::defaultCalendarForNewReminders() {
  return loaded().defaultCalendarForNewReminders();
}

std::optional<bridge::Calendar> LazyIcalStore::calendarWithIdentifier(const std::string& identifier) {
  return loaded().calendarWithIdentifier(identifier);
}

std::optional<bridge::CalendarItem> LazyIcalStore::calendarItemWithIdentifier(
    const std::string& identifier) {
  return loaded().calendarItemWithIdentifier(identifier);
}

std::vector<bridge::Event> LazyIcalStore::events(bridge::Moment from, bridge::Moment to,
                                                 const CalendarChoice& calendars) {
  return loaded().events(from, to, calendars);
}

void LazyIcalStore::fetchIncompleteReminders(const CalendarChoice& lists, RemindersFound found) {
  loaded().fetchIncompleteReminders(lists, std::move(found));
}

void LazyIcalStore::fetchCompletedReminders(bridge::Moment since, const CalendarChoice& lists,
                                            RemindersFound found) {
  loaded().fetchCompletedReminders(since, lists, std::move(found));
}

bool LazyIcalStore::saveReminder(bridge::Reminder& reminder) { return loaded().saveReminder(reminder); }

std::optional<bridge::Moment> LazyTimeZones::momentAt(const std::string& name,
                                                      const bridge::WallClock& time) const {
  const IcalModule* module = loader_.module();
  // To the caller this looks the same as an empty answer from the module's own zones.
  if (module == nullptr) return std::nullopt;
  return module->zones->momentAt(name, time);
}

}  // namespace halvik::store
