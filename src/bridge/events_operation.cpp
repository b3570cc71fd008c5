#include <algorithm>
#include <chrono>

#include "bridge/access.h"
#include "bridge/clean.h"
#include "bridge/failure.h"
#include "bridge/identifiers.h"
#include "bridge/limits.h"
#include "bridge/link_rule.h"
#include "bridge/lists.h"
#include "bridge/messages.h"
#include "bridge/moments.h"
#include "bridge/operations.h"
#include "text/graphemes.h"

namespace halvik::bridge {
namespace {

constexpr auto maxWindow = std::chrono::seconds(2678400);  // 31 days

std::pair<Moment, Moment> window(const Json& request) {
  const std::optional<Moment> from = date("from", request);
  if (!from) fail(messages::badRequest, messages::window);
  const std::optional<Moment> to = date("to", request);
  if (!to) fail(messages::badRequest, messages::window);
  if (!(*from < *to) || *to - *from > maxWindow) fail(messages::badRequest, messages::window);
  return {*from, *to};
}

// Events without a start sort last: they never reach the answer, so they should not take
// the place of one that can.
void sortByStart(std::vector<Event>& events) {
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    if (!a.start || !b.start) return a.start.has_value() && !b.start.has_value();
    return *a.start < *b.start;
  });
}

std::optional<Json> eventItem(const Event& event) {
  const std::string& id = event.eventIdentifier ? *event.eventIdentifier
                                                : event.calendarItemIdentifier;
  if (!isId(id) || !event.start || !event.end || !event.calendarIdentifier) return std::nullopt;
  Json item{{"id", id},
            {"title", clean(event.title)},
            {"calendar", *event.calendarIdentifier},
            {"start", isoOut(*event.start)},
            {"end", isoOut(*event.end)},
            {"allDay", event.allDay}};
  const std::string location = text::firstCharacters(clean(event.location), maxLocation);
  if (!location.empty()) item["location"] = location;
  if (event.url && passesLinkRule(*event.url)) item["url"] = *event.url;
  return item;
}

}  // namespace

Json eventsOperation(const Json& request, BridgeContext& context) {
  requireFully(context.store, EntityType::event);
  const auto [from, to] = window(request);
  const auto chosen = chosenCalendars(context.store, EntityType::event, ids("calendars", request));
  Json items = Json::array();
  if (!chosen || !chosen->empty()) {
    std::vector<Event> events = context.store.events(from, to, chosen);
    sortByStart(events);
    if (events.size() > maxItems) events.resize(maxItems);
    for (const Event& event : events) {
      if (auto item = eventItem(event)) items.push_back(std::move(*item));
    }
  }
  Json answer;
  answer["calendars"] = lists(context.store, EntityType::event);
  answer["events"] = std::move(items);
  return answer;
}

}  // namespace halvik::bridge
