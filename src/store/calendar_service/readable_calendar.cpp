// SPDX-License-Identifier: MIT
#include "store/calendar_service/readable_calendar.h"

#include <cstdio>

#include "store/zones/system_zones.h"

namespace halvik::store {
namespace {

// Gathers a list's items for the files' reader: ServiceItems searches the list and keeps what it
// found, and ReadableCalendar copies items into a calendar of its own, with the zones they need.
// The components ServiceItems hands out are bare pointers into the results it keeps, so it must
// outlive their use. ReadableCalendar does not own its client, which must outlive it too.
void freeItems(GSList* items) { g_slist_free_full(items, g_object_unref); }

// The zone a TZID names as the list defines it. The client keeps the zones it hands out for
// as long as it lives.
icaltimezone* listZone(ECalClient* client, const char* tzid) {
  ICalTimezone* kept = nullptr;
  if (!e_cal_client_get_timezone_sync(client, tzid, &kept, nullptr, nullptr) || kept == nullptr) return nullptr;
  return static_cast<icaltimezone*>(i_cal_object_get_native(I_CAL_OBJECT(kept)));
}

}  // namespace

ReadableCalendar::ReadableCalendar(ECalClient* client)
    : client_(client), calendar_(icalcomponent_new(ICAL_VCALENDAR_COMPONENT), icalcomponent_free) {}

void ReadableCalendar::add(icalcomponent* item) {
  icalcomponent_foreach_tzid(item, &ReadableCalendar::addZone, this);
  // A copy, because the calendar frees its components and the original still belongs to the
  // service's object.
  icalcomponent_add_component(calendar_.get(), icalcomponent_new_clone(item));
}

// The system's zone of a name comes first, as for files.
void ReadableCalendar::addZone(icalparameter* tzid, void* self) {
  auto& calendar = *static_cast<ReadableCalendar*>(self);
  const char* name = icalparameter_get_tzid(tzid);
  // The name is noted before any lookup, so three items naming one zone cost one lookup, even if
  // it fails.
  if (name == nullptr || !calendar.zones_.insert(name).second || systemZone(name) != nullptr) return;
  if (icaltimezone* zone = listZone(calendar.client_, name)) {
    // Taken only after the list has answered, so nobody waits for this lock while the service is
    // asked.
    std::lock_guard guard(zoneLock());
    if (icalcomponent* definition = icaltimezone_get_component(zone)) {
      icalcomponent_add_component(calendar.calendar_.get(), icalcomponent_new_clone(definition));
    }
  }
}

icalcomponent* nativeOf(ICalComponent* component) {
  return static_cast<icalcomponent*>(i_cal_object_get_native(I_CAL_OBJECT(component)));
}

std::string createdText(icalcomponent* item) {
  icalproperty* created = icalcomponent_get_first_property(item, ICAL_CREATED_PROPERTY);
  if (created == nullptr) return {};
  const icaltimetype time = icalproperty_get_created(created);
  if (icaltime_is_null_time(time)) return {};
  char text[32];
  // Fixed widths make text order time order: 20240305T090700 sorts before 20240305T100000.
  std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d", time.year, time.month, time.day, time.hour,
                time.minute, time.second);
  return text;
}

bool ServiceItems::search(ECalClient* client, const std::string& query) {
  GSList* found = nullptr;
  if (!e_cal_client_get_object_list_sync(client, query.c_str(), &found, nullptr, nullptr)) return false;
  // Takes over the references before the pointers are handed out. Further searches append, so
  // earlier items keep their places; a failed one changes nothing.
  kept_.emplace_back(found, freeItems);
  for (GSList* each = found; each != nullptr; each = each->next) {
    items_.push_back(nativeOf(static_cast<ICalComponent*>(each->data)));
  }
  return true;
}

}  // namespace halvik::store
