// SPDX-License-Identifier: MIT
#pragma once

#include <gio/gio.h>

#include <chrono>

#include "store/calendar_service/glib_handles.h"

namespace halvik::store {

// The calendar service's names on the session bus: its registry of calendars and task lists,
// and the factory that opens them.
inline constexpr const char* registryBusName = "org.gnome.evolution.dataserver.Sources5";
inline constexpr const char* calendarFactoryBusName = "org.gnome.evolution.dataserver.Calendar8";

// Whether the environment names a session bus, told without connecting and without GLib:
// DBUS_SESSION_BUS_ADDRESS (other than one asking GLib to start a bus), else a socket at
// $XDG_RUNTIME_DIR/bus. Without either, GLib would try to start a bus of its own (through
// dbus-launch and an X display); the bridge never lets it.
bool sessionBusNamed();

// A connection to the session bus, or none when sessionBusNamed says there is none or it
// cannot be reached.
Owned<GDBusConnection> connectSessionBus();

// Whether `name` is on the bus now or can be started on it, asked of the bus itself, which
// answers at once: nothing is started.
bool nameOnBus(GDBusConnection* bus, const char* name, std::chrono::milliseconds timeout);

// Whether the service with `name` answers a ping within `timeout`, started first when it is
// not running. D-Bus gives a service that starts slowly 25 s; this waits only as long as
// `timeout`, and a service that answers later is left to answer the next bridge.
bool nameAnswers(GDBusConnection* bus, const char* name, std::chrono::milliseconds timeout);

}  // namespace halvik::store
