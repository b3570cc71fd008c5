#include "store/default_store.h"
#include "store/ical/ical_store.h"
#include "store/ical/ical_time_zones.h"

namespace halvik::store {

std::unique_ptr<bridge::CalendarStore> makeDefaultStore() {
  return std::make_unique<IcalStore>(StoreRoot::fromEnvironment());
}

std::unique_ptr<bridge::TimeZones> makeDefaultTimeZones() { return std::make_unique<IcalTimeZones>(); }

}  // namespace halvik::store
