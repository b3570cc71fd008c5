// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "bridge/calendar_store.h"
#include "store/calendar_service/calendar_service.h"
#include "store/calendar_service/service_todos.h"

namespace halvik::store {

// Calendars and task lists kept by the desktop's calendar service (the one GNOME Calendar,
// Evolution, the desktop's to-do applications and its online accounts read and write),
// reached on the session bus through the service's client libraries.
//
// Access words: "full" for a kind when the service answers with at least one enabled list
// of it; "restricted" when it answers with none, or cannot be reached at all (no session
// bus, the service not installed, or its registry not answering in time): neither is
// the user's refusal, and asking changes neither, so requestAccess changes nothing.
//
// Items are read by the files' reader (see service_events.h, service_todos.h), so both
// stores give the same fields and times. A reminder's identifier is its UID, unless a list
// before its own (in the registry's order) holds a to-do with the same UID; it is then
// qualified with its list, as the files' store qualifies shared UIDs. Within a list, items
// come in the order they were made. Reminder searches call back from a thread of the
// store's own.
//
// The service applies each write whole, but has no way to refuse one made to a version
// older than its own. So a save takes a lock that every bridge on the service takes (see
// changeLockFolder), waiting at most `lockWait`, reads the to-do again, and when another
// client changed it since the bridge read it, makes the change field by field to the newer
// version or, when the change no longer applies, refuses it. It writes only the lines the
// change touches, as the files' store does. Read-only lists refuse every change.
class CalendarServiceStore : public bridge::CalendarStore {
 public:
  using Clock = std::function<bridge::Moment()>;
  using Connect = std::function<std::shared_ptr<CalendarService>()>;
  static constexpr std::chrono::milliseconds defaultLockWait{10000};

  // `connect` is called once, by the first call that needs the service.
  explicit CalendarServiceStore(Connect connect, Clock clock = systemNow,
                                std::chrono::milliseconds lockWait = defaultLockWait);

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

  static bridge::Moment systemNow();

 private:
  std::shared_ptr<CalendarService> service();
  std::optional<ServiceTodo> findTodo(CalendarService& service, const std::string& identifier);
  std::optional<bridge::Reminder> saveOverLatest(CalendarService& service, const ServiceTodo& before,
                                                 const bridge::Reminder& after);
  bool saveNew(CalendarService& service, bridge::Reminder& reminder);

  Connect connect_;
  Clock clock_;
  std::chrono::milliseconds lockWait_;
  std::once_flag connected_;
  std::shared_ptr<CalendarService> service_;
  std::map<std::string, ServiceTodo> read_;  // what calendarItemWithIdentifier handed out
};

}  // namespace halvik::store
