// SPDX-License-Identifier: MIT
#include "store/calendar_service/calendar_service.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "store/calendar_service/glib_silence.h"
#include "store/calendar_service/session_bus.h"

namespace halvik::store {
namespace {

// The bus daemon answers its own questions at once.
constexpr std::chrono::milliseconds busAnswer{2000};

// The client library reads the default lists through these settings, and GLib ends the
// process when a schema it is asked for is not installed.
bool settingsInstalled() {
  GSettingsSchemaSource* schemas = g_settings_schema_source_get_default();
  if (schemas == nullptr) return false;
  for (const char* id : {"org.gnome.evolution-data-server", "org.gnome.Evolution.DefaultSources"}) {
    GSettingsSchema* schema = g_settings_schema_source_lookup(schemas, id, TRUE);
    if (schema == nullptr) return false;
    g_settings_schema_unref(schema);
  }
  return true;
}

// "Europe/Berlin" from TZ (":Europe/Berlin", or a path into the zone files) or from where
// /etc/localtime leads; empty when neither names a zone.
std::string userZoneName() {
  std::string name;
  if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0') {
    name = tz[0] == ':' ? tz + 1 : tz;
  } else {
    char target[PATH_MAX];
    const ssize_t length = readlink("/etc/localtime", target, sizeof target - 1);
    if (length > 0) name.assign(target, static_cast<std::size_t>(length));
  }
  if (const std::size_t files = name.find("zoneinfo/"); files != std::string::npos) name.erase(0, files + 9);
  return name;
}

}  // namespace

ICalTimezone* userTimeZone() {
  const std::string name = userZoneName();
  ICalTimezone* zone = name.empty() ? nullptr : i_cal_timezone_get_builtin_timezone(name.c_str());
  return zone != nullptr ? zone : i_cal_timezone_get_utc_timezone();
}

std::shared_ptr<CalendarService> CalendarService::connect(const ServiceTimeouts& timeouts) {
  silenceGlib();
  Owned<GDBusConnection> bus = connectSessionBus();
  if (!bus || !settingsInstalled() || !nameAnswers(bus.get(), registryBusName, timeouts.firstAnswer)) return nullptr;
  // The registry answers now, so making its client does not wait on the bus's 25 s.
  Owned<ESourceRegistry> registry(e_source_registry_new_sync(nullptr, nullptr));
  if (!registry) return nullptr;
  return std::shared_ptr<CalendarService>(new CalendarService(std::move(bus), std::move(registry), timeouts));
}

bool CalendarService::registryOnSessionBus() {
  silenceGlib();
  const Owned<GDBusConnection> bus = connectSessionBus();
  return bus && nameOnBus(bus.get(), registryBusName, busAnswer);
}

CalendarService::CalendarService(Owned<GDBusConnection> bus, Owned<ESourceRegistry> registry,
                                 const ServiceTimeouts& timeouts)
    : bus_(std::move(bus)), registry_(std::move(registry)), timeouts_(timeouts) {}

Owned<ESource> CalendarService::source(const std::string& identifier) const {
  return Owned<ESource>(e_source_registry_ref_source(registry_.get(), identifier.c_str()));
}

bool CalendarService::factoryAnswered() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!factoryAnswers_) factoryAnswers_ = nameAnswers(bus_.get(), calendarFactoryBusName, timeouts_.firstAnswer);
  return *factoryAnswers_;
}

ECalClient* CalendarService::client(const std::string& identifier, bridge::EntityType type) {
  if (!factoryAnswered()) return nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  const auto key = std::make_pair(identifier, type);
  const Owned<ESource> list = source(identifier);
  if (!list) return nullptr;
  // A list removed and made again under the same identifier is another source, opened anew.
  if (const auto kept = clients_.find(key); kept != clients_.end()) {
    if (e_client_get_source(E_CLIENT(kept->second.get())) == list.get()) return kept->second.get();
    clients_.erase(kept);
  }
  const auto kind = type == bridge::EntityType::event ? E_CAL_CLIENT_SOURCE_TYPE_EVENTS : E_CAL_CLIENT_SOURCE_TYPE_TASKS;
  // Waiting for "connected" would wait forever on a list kept on this computer, which
  // never reports it: (guint32)-1 does not wait.
  EClient* opened = e_cal_client_connect_sync(list.get(), kind, static_cast<guint32>(-1), nullptr, nullptr);
  if (opened == nullptr) return nullptr;
  ECalClient* client = E_CAL_CLIENT(opened);
  e_cal_client_set_default_timezone(client, userTimeZone());
  clients_.emplace(key, Owned<ECalClient>(client));
  return client;
}

}  // namespace halvik::store
