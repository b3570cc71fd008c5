// SPDX-License-Identifier: MIT
#pragma once

#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "bridge/store_types.h"
#include "store/calendar_service/glib_handles.h"

namespace halvik::store {

// How long the bridge waits for parts of the calendar service to answer at all.
struct ServiceTimeouts {
  // For the registry, and then for the calendar factory, to answer a first ping, started
  // by the bus if they are not running (a cold start takes under a second on a slow
  // machine). The bus itself would wait 25 s for a service that starts slowly.
  std::chrono::milliseconds firstAnswer{5000};
};

// The calendar service as one bridge run reaches it: its registry of calendars and task
// lists on the session bus, and a client for each list opened, kept for the run. Made only
// when the registry answers; every call may then be made from any thread.
class CalendarService {
 public:
  // Connects to the registry. None when there is no session bus, the service is not
  // installed (the bus does not know its name, or the settings its client library
  // needs are missing: it would end the process), or the registry did not answer within
  // the timeout.
  static std::shared_ptr<CalendarService> connect(const ServiceTimeouts& timeouts);

  // Whether the registry is on the session bus, running or ready to be started, asked of
  // the bus alone: nothing is started, and nothing waits on the service.
  static bool registryOnSessionBus();

  CalendarService(const CalendarService&) = delete;
  CalendarService& operator=(const CalendarService&) = delete;

  ESourceRegistry* registry() const { return registry_.get(); }

  // The registry's source with this identifier, or none.
  Owned<ESource> source(const std::string& identifier) const;

  // A client of the list with this identifier for one kind of data, opened on first use
  // with the user's time zone for floating and all-day times. Null when the list is not
  // there, cannot be opened, or the calendar factory does not answer in time.
  ECalClient* client(const std::string& identifier, bridge::EntityType type);

  // Whether the calendar factory answered (asked with the first client).
  bool factoryAnswered();

 private:
  CalendarService(Owned<GDBusConnection> bus, Owned<ESourceRegistry> registry, const ServiceTimeouts& timeouts);

  Owned<GDBusConnection> bus_;
  Owned<ESourceRegistry> registry_;
  ServiceTimeouts timeouts_;
  std::mutex mutex_;
  std::optional<bool> factoryAnswers_;
  std::map<std::pair<std::string, bridge::EntityType>, Owned<ECalClient>> clients_;
};

// The user's time zone as the service's libraries know it: the zone TZ names, else the one
// /etc/localtime leads to; UTC when neither names a zone they know.
ICalTimezone* userTimeZone();

}  // namespace halvik::store
