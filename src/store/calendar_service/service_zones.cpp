// SPDX-License-Identifier: MIT
#include "store/calendar_service/service_zones.h"

#include "store/zones/system_zones.h"

namespace halvik::store {

icaltimezone* calendarZone(ECalClient* client, const std::string& tzid) {
  if (tzid.empty()) return nullptr;
  if (icaltimezone* zone = systemZone(tzid)) return zone;
  // The client keeps the zones it hands out for as long as it lives.
  ICalTimezone* kept = nullptr;
  if (!e_cal_client_get_timezone_sync(client, tzid.c_str(), &kept, nullptr, nullptr) || kept == nullptr) return nullptr;
  return static_cast<icaltimezone*>(i_cal_object_get_native(I_CAL_OBJECT(kept)));
}

}  // namespace halvik::store
