// SPDX-License-Identifier: MIT
#include "store/module/module_store.h"

#include "bridge/failure.h"
#include "bridge/messages.h"

namespace halvik::store {

// The status reported for either kind while there is no module.
constexpr int restricted = 1;

// For calls that have no sensible answer without a module. The status, access and list calls ask
// the loader themselves, so that they can answer instead of failing.
bridge::CalendarStore& ModuleStore::loaded() {
  const StoreModule* module = loader_.module();
  if (module == nullptr) bridge::fail(bridge::messages::failed, bridge::messages::storeMissing);
  return *module->store;
}

int ModuleStore::authorizationStatus(bridge::EntityType type) {
  const StoreModule* module = loader_.module();
  return module == nullptr ? restricted : module->store->authorizationStatus(type);
}

void ModuleStore::requestAccess(bridge::EntityType type, Done done) {
  // `done` is handed on to the module's store, which then decides when to call it; the line below
  // runs only without a module.
  if (const StoreModule* module = loader_.module()) return module->store->requestAccess(type, std::move(done));
  // Called at once on the asking thread, so that the asker is not left waiting; the status it
  // reads next is still the restricted one.
  done();
}

std::vector<bridge::Calendar> ModuleStore::calendars(bridge::EntityType type) {
  const StoreModule* module = loader_.module();
  // A missing module and a store without lists look alike here.
  return module == nullptr ? std::vector<bridge::Calendar>{} : module->store->calendars(type);
}

std::optional<bridge::Calendar> ModuleStore::defaultCalendarForNewReminders() {
  return loaded().defaultCalendarForNewReminders();
}

std::optional<bridge::Calendar> ModuleStore::calendarWithIdentifier(const std::string& identifier) {
  return loaded().calendarWithIdentifier(identifier);
}

std::optional<bridge::CalendarItem> ModuleStore::calendarItemWithIdentifier(const std::string& identifier) {
  return loaded().calendarItemWithIdentifier(identifier);
}

std::vector<bridge::Event> ModuleStore::events(bridge::Moment from, bridge::Moment to,
                                               const CalendarChoice& calendars) {
  return loaded().events(from, to, calendars);
}

void ModuleStore::fetchIncompleteReminders(const CalendarChoice& lists, RemindersFound found) {
  // Without a module, loaded() fails before `found` is handed over, so the callback is not called.
  loaded().fetchIncompleteReminders(lists, std::move(found));
}

void ModuleStore::fetchCompletedReminders(bridge::Moment since, const CalendarChoice& lists,
                                          RemindersFound found) {
  loaded().fetchCompletedReminders(since, lists, std::move(found));
}

// The reminder goes on by reference, so what the module's store writes into it, such as a new
// identifier, reaches the caller.
bool ModuleStore::saveReminder(bridge::Reminder& reminder) { return loaded().saveReminder(reminder); }

std::optional<bridge::Moment> ModuleTimeZones::momentAt(const std::string& name, const bridge::WallClock& time) const {
  const StoreModule* module = loader_.module();
  // No module means no known zone, so this gives an empty answer where the store's calls would
  // fail.
  return module == nullptr ? std::nullopt : module->zones->momentAt(name, time);
}

}  // namespace halvik::store
