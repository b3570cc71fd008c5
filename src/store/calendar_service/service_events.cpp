// SPDX-License-Identifier: MIT
#include "store/calendar_service/service_events.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "store/calendar_service/readable_calendar.h"
#include "store/calendar_service/service_queries.h"
#include "store/ical/item_limits.h"
#include "store/zones/system_zones.h"
#include "text/valid_utf8.h"

namespace halvik::store {
namespace {

using namespace std::chrono;
using bridge::Moment;

// The service places floating and all-day times by the client's zone: asking it for a day
// more on each side, and placing every time by the bridge's rule, keeps the answer
// independent of the zone it took.
constexpr auto margin = days(1);

// One event with its overrides.
struct Event {
  std::string created;
  bool repeats = false;
  std::vector<icalcomponent*> parts;
};

bool repeats(icalcomponent* part) {
  return icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY) != nullptr ||
         icalcomponent_get_first_property(part, ICAL_RDATE_PROPERTY) != nullptr ||
         icalcomponent_get_first_property(part, ICAL_RECURRENCEID_PROPERTY) != nullptr;
}

// The service's search by time misses an override made while the calendar was open (its
// index of times learns of it only when the calendar is opened again), so a repeating
// event's overrides are taken by its UID instead.
void takeOverrides(ECalClient* client, std::map<std::string, Event>& events, ServiceItems& items) {
  std::vector<std::string> uids;
  for (auto& [uid, event] : events) {
    if (!event.repeats) continue;
    uids.push_back(uid);
    event.parts.clear();
  }
  for (std::size_t first = 0; first < uids.size(); first += uidsPerSearch) {
    const std::size_t last = std::min(uids.size(), first + uidsPerSearch);
    const std::size_t before = items.items().size();
    if (!items.search(client, itemsWithUidsQuery({uids.begin() + static_cast<std::ptrdiff_t>(first),
                                                  uids.begin() + static_cast<std::ptrdiff_t>(last)}))) {
      continue;
    }
    for (std::size_t i = before; i < items.items().size(); ++i) {
      const char* uid = icalcomponent_get_uid(items.items()[i]);
      if (const auto event = events.find(uid ? text::toValidUtf8(uid) : ""); event != events.end()) {
        event->second.parts.push_back(items.items()[i]);
      }
    }
  }
}

}  // namespace

std::vector<bridge::Event> occurrencesIn(ECalClient* client, const std::string& calendarIdentifier, Moment from,
                                         Moment to) {
  prepareZones();
  ServiceItems items;
  if (!items.search(client, occurringQuery(from - margin, to + margin))) return {};
  std::map<std::string, Event> events;
  for (icalcomponent* part : items.items()) {
    if (icalcomponent_isa(part) != ICAL_VEVENT_COMPONENT) continue;
    const char* uid = icalcomponent_get_uid(part);
    Event& event = events[uid ? text::toValidUtf8(uid) : ""];
    event.parts.push_back(part);
    event.repeats = event.repeats || repeats(part);
    if (icalcomponent_get_first_property(part, ICAL_RECURRENCEID_PROPERTY) == nullptr) event.created = createdText(part);
  }
  takeOverrides(client, events, items);
  std::vector<std::pair<std::string, const Event*>> inOrder;
  for (const auto& [uid, event] : events) inOrder.emplace_back(uid, &event);
  std::sort(inOrder.begin(), inOrder.end(), [](const auto& a, const auto& b) {
    return std::tie(a.second->created, a.first) < std::tie(b.second->created, b.first);
  });
  std::vector<bridge::Event> found;
  const ItemLimits limits;
  for (const auto& [uid, event] : inOrder) {
    ReadableCalendar calendar(client);
    for (icalcomponent* part : event->parts) calendar.add(part);
    // An event whose recurrences would cost too much to expand is passed over, as a file is.
    if (auto occurrences = eventsWithinBudget(calendar.get(), ItemSource{calendarIdentifier, uid}, from, to, limits)) {
      found.insert(found.end(), std::make_move_iterator(occurrences->events.begin()),
                   std::make_move_iterator(occurrences->events.end()));
    }
  }
  return found;
}

}  // namespace halvik::store
