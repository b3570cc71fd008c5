// SPDX-License-Identifier: MIT
#include "store/calendar_service/session_bus.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace halvik::store {
namespace {

// Answers questions about the session bus with blocking calls that report failure as null or
// false. Connecting checks the environment first, so GLib is not asked for a bus unless one is
// named. On a connection, one check asks the bus daemon about a name without starting anything,
// while the other calls the named service itself and may start it.
constexpr const char* busName = "org.freedesktop.DBus";
constexpr const char* busPath = "/org/freedesktop/DBus";

int milliseconds(std::chrono::milliseconds timeout) {
  // GLib takes the timeout as an int, so a longer one is capped at G_MAXINT before the cast.
  return static_cast<int>(std::min<std::chrono::milliseconds::rep>(timeout.count(), G_MAXINT));
}

// Asks the bus daemon a question with one boolean or one string array for an answer.
OwnedVariant askBus(GDBusConnection* bus, const char* method, GVariant* arguments, const char* answerType,
                       std::chrono::milliseconds timeout) {
  // The call consumes a floating arguments variant, so callers do not free it. A timeout, an error
  // reply and an answer of another type all give null.
  GVariant* answer = g_dbus_connection_call_sync(bus, busName, busPath, busName, method, arguments,
                                                 G_VARIANT_TYPE(answerType), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                 milliseconds(timeout), nullptr, nullptr);
  return OwnedVariant(answer);
}

}  // namespace

bool sessionBusNamed() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0') {
    // An address that is set settles the matter without a look at the socket. The whole string is
    // searched because an address may list several alternatives separated by semicolons.
    return std::string_view(address).find("autolaunch:") == std::string_view::npos;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime != '/') return false;
  struct stat socket{};
  return stat((std::string(runtime) + "/bus").c_str(), &socket) == 0 && S_ISSOCK(socket.st_mode);
}

Owned<GDBusConnection> connectSessionBus() {
  if (!sessionBusNamed()) return nullptr;
  Owned<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  return bus;
}

bool nameOnBus(GDBusConnection* bus, const char* name, std::chrono::milliseconds timeout) {
  // An owned name needs no second question; a no or a failed call goes on to the startable names,
  // so the wait can reach twice timeout.
  if (auto owned = askBus(bus, "NameHasOwner", g_variant_new("(s)", name), "(b)", timeout)) {
    gboolean has = FALSE;
    g_variant_get(owned.get(), "(b)", &has);
    if (has) return true;
  }
  const auto activatable = askBus(bus, "ListActivatableNames", nullptr, "(as)", timeout);
  if (!activatable) return false;
  GVariantIter* names = nullptr;
  g_variant_get(activatable.get(), "(as)", &names);
  bool found = false;
  // The format &s borrows each string from the answer, so names are not freed one by one and
  // activatable has to outlive the loop.
  for (const gchar* each = nullptr; !found && g_variant_iter_next(names, "&s", &each);) {
    found = std::string_view(each) == name;
  }
  g_variant_iter_free(names);
  return found;
}

bool nameAnswers(GDBusConnection* bus, const char* name, std::chrono::milliseconds timeout) {
  // The peer interface answers on every object path, and a call to a name that is not
  // running asks the bus to start it.
  GVariant* answer = g_dbus_connection_call_sync(bus, name, "/", "org.freedesktop.DBus.Peer", "Ping", nullptr,
                                                 nullptr, G_DBUS_CALL_FLAGS_NONE, milliseconds(timeout), nullptr,
                                                 nullptr);
  if (answer == nullptr) return false;
  g_variant_unref(answer);
  return true;
}

}  // namespace halvik::store
