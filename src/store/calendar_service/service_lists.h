// SPDX-License-Identifier: MIT
#pragma once

#include <libedataserver/libedataserver.h>

#include <optional>
#include <string>
#include <vector>

#include "bridge/store_types.h"

namespace halvik::store {

// The registry's extension for one kind of list: calendars for events, task lists for
// reminders.
const char* listExtension(bridge::EntityType type);

// The enabled lists of one kind (a list is enabled when it and every source above it
// are), as the bridge shows them: identifier the source's UID, title its display name,
// account the name of the online account it belongs to or else of the source above it
// ("On This Computer"), colour its "#rrggbb". In the registry's order: by the order the
// user gave them, then by title, then by identifier, so the same from run to run.
std::vector<bridge::Calendar> enabledLists(ESourceRegistry* registry, bridge::EntityType type);

// The enabled list with this identifier, with every kind it serves.
std::optional<bridge::Calendar> enabledList(ESourceRegistry* registry, const std::string& identifier);

// The default task list as the registry gives it (the user's choice in the desktop's
// settings, else the built-in "Personal" list), when it is enabled.
std::optional<bridge::Calendar> defaultTaskList(ESourceRegistry* registry);

}  // namespace halvik::store
