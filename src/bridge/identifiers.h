// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bridge/answer.h"
#include "bridge/calendar_store.h"

namespace halvik::bridge {

// 1 to 255 printable ASCII characters other than the double quote, backslash and vertical
// bar: identifiers that the main application can store and send back unchanged.
bool isId(const std::string& text);

// The identifier list under `key`: none when absent or null, else up to 40 identifiers in
// their order, duplicates kept. Anything else fails with "<key>: at most 40 ids".
std::optional<std::vector<std::string>> ids(const std::string& key, const Json& request);

// The store's calendars of the kind whose identifiers are listed, in the store's order and
// each once. None stays none: the caller then searches every calendar of the kind.
CalendarStore::CalendarChoice chosenCalendars(CalendarStore& store, EntityType type,
                                              const std::optional<std::vector<std::string>>& ids);

}  // namespace halvik::bridge
