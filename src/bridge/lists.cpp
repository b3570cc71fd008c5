// SPDX-License-Identifier: MIT
#include "bridge/lists.h"

#include <optional>

#include "bridge/access.h"
#include "bridge/clean.h"
#include "bridge/colour.h"
#include "bridge/operations.h"
#include "text/graphemes.h"
#include "text/valid_utf8.h"

namespace halvik::bridge {
namespace {

// Calendars become JSON items in one shared way for reminders and events, and the operation joins
// both halves into one answer. Access is checked for each half before the store is asked for its
// calendars.
constexpr std::size_t maxCalendars = 100;
constexpr std::size_t maxAccount = 80;

Json calendarItem(const Calendar& calendar, const std::optional<std::string>& defaultIdentifier) {
  Json item{{"id", calendar.identifier}, {"title", clean(calendar.title)}};
  if (calendar.sourceTitle && !calendar.sourceTitle->empty()) {
    // Repaired before the cut: a string that is not UTF-8 would make the whole answer unwritable.
    item["account"] =
        text::firstCharacters(text::toValidUtf8(*calendar.sourceTitle), maxAccount);
  }
  if (auto colour = hex(calendar.colour)) item["color"] = *colour;
  // For events `defaultIdentifier` stays unset, so no event calendar gets this key.
  if (defaultIdentifier && calendar.identifier == *defaultIdentifier) item["default"] = true;
  return item;
}

}  // namespace

Json lists(CalendarStore& store, EntityType type) {
  std::optional<std::string> defaultIdentifier;
  if (type == EntityType::reminder) {
    if (auto list = store.defaultCalendarForNewReminders()) defaultIdentifier = list->identifier;
  }
  Json items = Json::array();
  for (const Calendar& calendar : store.calendars(type)) {
    // Checked before the push, so a 101st calendar ends the loop.
    if (items.size() == maxCalendars) break;
    items.push_back(calendarItem(calendar, defaultIdentifier));
  }
  return items;
}

// Never asks for access and never fails: missing access only empties its half.
Json listsOperation(const Json&, BridgeContext& context) {
  const auto half = [&](EntityType type) {
    // Any word but "full" gives an empty array, so both keys are present in every answer.
    return statusWord(context.store, type) == "full" ? lists(context.store, type) : Json::array();
  };
  Json answer;
  answer["lists"] = half(EntityType::reminder);
  answer["calendars"] = half(EntityType::event);
  return answer;
}

}  // namespace halvik::bridge
