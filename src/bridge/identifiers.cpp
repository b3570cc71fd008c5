// SPDX-License-Identifier: MIT
#include "bridge/identifiers.h"

#include <algorithm>

#include "bridge/failure.h"
#include "bridge/messages.h"

namespace halvik::bridge {

// Checks identifiers and turns those a request lists into calendars. A list is checked element by
// element, then matched against the store's own calendars, so a well-formed identifier the store
// does not know drops out without an error. An absent list and an empty one stay different
// throughout: none means no restriction, empty means nothing chosen.
bool isId(const std::string& text) {
  if (text.empty() || text.size() >= 256) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x21 && u <= 0x7E && u != '"' && u != '\\' && u != '|';
  });
}

std::optional<std::vector<std::string>> ids(const std::string& key, const Json& request) {
  const auto value = request.find(key);
  if (value == request.end() || value->is_null()) return std::nullopt;
  const auto malformed = [&] { fail(messages::badRequest, key + messages::idsSuffix); };
  if (!value->is_array() || value->size() > 40) malformed();
  std::vector<std::string> list;
  for (const Json& element : *value) {
    // The type test comes first because get_ref on a value that is no string throws the library's
    // own exception, not a Failure.
    if (!element.is_string() || !isId(element.get_ref<const std::string&>())) malformed();
    list.push_back(element.get<std::string>());
  }
  return list;
}

CalendarStore::CalendarChoice chosenCalendars(CalendarStore& store, EntityType type,
                                              const std::optional<std::vector<std::string>>& ids) {
  if (!ids) return std::nullopt;
  std::vector<Calendar> chosen;
  // Nothing could match, so the store is not asked.
  if (ids->empty()) return chosen;
  for (Calendar& calendar : store.calendars(type)) {
    if (std::find(ids->begin(), ids->end(), calendar.identifier) != ids->end()) {
      chosen.push_back(std::move(calendar));
    }
  }
  return chosen;
}

}  // namespace halvik::bridge
