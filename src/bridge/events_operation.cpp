// SPDX-License-Identifier: MIT
#include <algorithm>
#include <chrono>

#include "bridge/access.h"
#include "bridge/clean.h"
#include "bridge/failure.h"
#include "bridge/identifiers.h"
#include "bridge/json_text.h"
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

// The first `count` events by start, in the order a stable sort would give them; events
// without a start sort last: they never reach the answer, so they should not take the place
// of one that can. Only the events that can reach the answer are put in order.
std::vector<Event> firstByStart(std::vector<Event> events, std::size_t count) {
  std::vector<std::size_t> order(events.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto earlier = [&](std::size_t a, std::size_t b) {
    const auto& startA = events[a].start;
    const auto& startB = events[b].start;
    if (startA.has_value() != startB.has_value()) return startA.has_value();
    if (startA && *startA != *startB) return *startA < *startB;
    return a < b;  // equal starts keep the store's order
  };
  const std::size_t kept = std::min(count, order.size());
  const auto last = order.begin() + static_cast<std::ptrdiff_t>(kept);
  std::partial_sort(order.begin(), last, order.end(), earlier);
  std::vector<Event> first;
  first.reserve(kept);
  for (std::size_t i = 0; i < kept; ++i) first.push_back(std::move(events[order[i]]));
  return first;
}

// Appends the event's item; nothing for an event that cannot be one. False when a text of
// it was not UTF-8.
bool appendEventItem(std::string& out, const Event& event) {
  const std::string& id = event.eventIdentifier ? *event.eventIdentifier
                                                : event.calendarItemIdentifier;
  if (!isId(id) || !event.start || !event.end || !event.calendarIdentifier) return true;
  if (out.size() > 1) out += ',';
  ObjectText item(out);
  item.flag("allDay", event.allDay);
  item.text("calendar", *event.calendarIdentifier);
  item.text("end", isoOut(*event.end));
  item.text("id", id);
  const std::string location = text::firstCharacters(clean(event.location), maxLocation);
  if (!location.empty()) item.text("location", location);
  item.text("start", isoOut(*event.start));
  item.text("title", clean(event.title));
  if (event.url && passesLinkRule(*event.url)) item.text("url", *event.url);
  return item.close();
}

}  // namespace

Json eventsOperation(const Json& request, BridgeContext& context) {
  requireFully(context.store, EntityType::event);
  const auto [from, to] = window(request);
  const auto chosen = chosenCalendars(context.store, EntityType::event, ids("calendars", request));
  // Written straight to text, in the keys' order: up to 500 items are most of the answer.
  std::string items = "[";
  bool written = true;
  if (!chosen || !chosen->empty()) {
    const std::vector<Event> events = firstByStart(context.store.events(from, to, chosen), maxItems);
    items.reserve(events.size() * typicalItemSize);
    for (const Event& event : events) written = appendEventItem(items, event) && written;
  }
  items += ']';
  Json answer;
  answer["calendars"] = lists(context.store, EntityType::event);
  answer["events"] = writtenJson(written ? std::optional(std::move(items)) : std::nullopt);
  return answer;
}

}  // namespace halvik::bridge
