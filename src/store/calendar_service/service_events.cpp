// SPDX-License-Identifier: MIT
#include "store/calendar_service/service_events.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include "store/calendar_service/glib_handles.h"
#include "store/calendar_service/service_todos.h"
#include "store/calendar_service/service_zones.h"
#include "store/ical/ical_time.h"
#include "store/zones/system_zones.h"
#include "text/valid_utf8.h"

namespace halvik::store {
namespace {

using namespace std::chrono;
using bridge::Moment;

// The library places floating and all-day times by the client's own zone: asking it for a
// day more on each side, and then placing every time by the bridge's rule, keeps the
// answer independent of what zone it took.
constexpr auto margin = days(1);

// An occurrence with what orders it among occurrences that start together.
struct Found {
  std::string created, uid;
  bridge::Event event;
};

struct Search {
  ECalClient* client;
  const std::string& calendar;
  Moment from, to;
  std::vector<Found> found;
};

std::optional<std::string> textOf(icalcomponent* component, icalproperty_kind kind) {
  icalproperty* property = icalcomponent_get_first_property(component, kind);
  if (property == nullptr) return std::nullopt;
  icalvalue* value = icalproperty_get_value(property);
  const char* text = value != nullptr && icalvalue_isa(value) == ICAL_TEXT_VALUE ? icalvalue_get_text(value)
                                                                                 : icalproperty_get_value_as_string(property);
  return text == nullptr ? std::nullopt : std::optional<std::string>(text::toValidUtf8(text));
}

// How an occurrence's start or end time reads: as its event states it. The library
// attaches a zone to the times it gives, the client's default zone to floating ones; and
// an override's own times come with only a TZID.
StatedTime statedOf(const icaltimetype& time, icalcomponent* occurrence, icalproperty_kind kind, ECalClient* client) {
  StatedTime stated;
  stated.time = time;
  stated.time.zone = nullptr;
  icalproperty* property = icalcomponent_get_first_property(occurrence, kind);
  icalparameter* tzid = property ? icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER) : nullptr;
  if (time.is_date) {
    stated.kind = StatedTime::Kind::date;
  } else if (icaltime_is_utc(time) || time.zone == icaltimezone_get_utc_timezone()) {
    stated.kind = StatedTime::Kind::utc;
  } else if (property != nullptr && tzid == nullptr) {
    stated.kind = StatedTime::Kind::floating;
  } else if (time.zone != nullptr) {
    stated.kind = StatedTime::Kind::zoned;
    stated.zone = const_cast<icaltimezone*>(time.zone);
  } else if (tzid != nullptr && icalparameter_get_tzid(tzid) != nullptr) {
    stated.zone = calendarZone(client, text::toValidUtf8(icalparameter_get_tzid(tzid)));
    if (stated.zone != nullptr) stated.kind = StatedTime::Kind::zoned;
  }
  return stated;
}

const icaltimetype* nativeTime(ICalTime* time) {
  return time == nullptr ? nullptr : static_cast<const icaltimetype*>(i_cal_object_get_native(I_CAL_OBJECT(time)));
}

bool overlaps(Moment start, Moment end, Moment from, Moment to) {
  if (start >= to) return false;
  return end > from || (end == start && start >= from);
}

gboolean addOccurrence(ICalComponent* instance, ICalTime* instanceStart, ICalTime* instanceEnd, gpointer data,
                       GCancellable*, GError**) {
  auto& search = *static_cast<Search*>(data);
  auto* component = static_cast<icalcomponent*>(i_cal_object_get_native(I_CAL_OBJECT(instance)));
  const icaltimetype* startTime = nativeTime(instanceStart);
  if (component == nullptr || startTime == nullptr || icaltime_is_null_time(*startTime)) return TRUE;
  const StatedTime start = statedOf(*startTime, component, ICAL_DTSTART_PROPERTY, search.client);
  const bool allDay = start.kind == StatedTime::Kind::date;
  const Moment startsAt = toMoment(start);
  Moment endsAt = startsAt;
  if (const icaltimetype* endTime = nativeTime(instanceEnd); endTime != nullptr && !icaltime_is_null_time(*endTime)) {
    endsAt = std::max(startsAt, toMoment(statedOf(*endTime, component, ICAL_DTEND_PROPERTY, search.client)));
  }
  if (allDay && endsAt == startsAt) {
    // A day-long event without an end lasts its day, as in the files' store.
    icaltimetype next = start.time;
    icaltime_adjust(&next, 1, 0, 0, 0);
    endsAt = toMoment(withTime(start, next));
  }
  if (!overlaps(startsAt, endsAt, search.from, search.to)) return TRUE;
  bridge::Event event;
  if (const char* uid = icalcomponent_get_uid(component); uid != nullptr && *uid != '\0') {
    event.eventIdentifier = text::toValidUtf8(uid);
    event.calendarItemIdentifier = *event.eventIdentifier;
  }
  event.title = textOf(component, ICAL_SUMMARY_PROPERTY);
  event.calendarIdentifier = search.calendar;
  event.start = startsAt;
  event.end = endsAt;
  event.allDay = allDay;
  event.location = textOf(component, ICAL_LOCATION_PROPERTY);
  event.url = textOf(component, ICAL_URL_PROPERTY);
  search.found.push_back({createdText(component), event.calendarItemIdentifier, std::move(event)});
  return TRUE;
}

time_t secondsOf(Moment moment) { return static_cast<time_t>(floor<seconds>(moment).time_since_epoch().count()); }

std::string occurringQuery(time_t first, time_t last) {
  const auto utc = [](time_t at) { return utcText(Moment(seconds(at))); };
  return "(occur-in-time-range? (make-time \"" + utc(first) + "\") (make-time \"" + utc(last) + "\"))";
}

icalcomponent* nativeOf(ICalComponent* component) {
  return static_cast<icalcomponent*>(i_cal_object_get_native(I_CAL_OBJECT(component)));
}

}  // namespace

std::vector<bridge::Event> occurrencesIn(ECalClient* client, const std::string& calendarIdentifier, Moment from,
                                         Moment to) {
  prepareZones();
  Search search{client, calendarIdentifier, from, to, {}};
  const time_t first = std::max<time_t>(0, secondsOf(from - margin)), last = secondsOf(to + margin);
  // The events with an occurrence in the window, each then expanded with its overrides. The
  // service's search by time misses an override made after the calendar was opened (its
  // index of times learns of it only when the calendar is opened again), so overrides are
  // taken with their event instead, by its UID.
  GSList* found = nullptr;
  if (!e_cal_client_get_object_list_sync(client, occurringQuery(first, last).c_str(), &found, nullptr, nullptr)) {
    return {};
  }
  const OwnedObjectSList inWindow(found);
  for (GSList* each = found; each != nullptr; each = each->next) {
    auto* event = static_cast<ICalComponent*>(each->data);
    if (icalcomponent_get_first_property(nativeOf(event), ICAL_RECURRENCEID_PROPERTY) != nullptr) continue;
    e_cal_client_generate_instances_for_object_sync(client, event, first, last, nullptr, addOccurrence, &search);
  }
  // The service keeps no order among its events; the bridge orders them by start, and
  // those that start together by when they were made, the same from run to run.
  std::stable_sort(search.found.begin(), search.found.end(), [](const Found& a, const Found& b) {
    return std::tie(a.created, a.uid) < std::tie(b.created, b.uid);
  });
  std::vector<bridge::Event> events;
  events.reserve(search.found.size());
  for (Found& each : search.found) events.push_back(std::move(each.event));
  return events;
}

}  // namespace halvik::store
