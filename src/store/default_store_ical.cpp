#include "store/default_store.h"
#include "store/ical/ical_store.h"

namespace halvik::store {

std::unique_ptr<bridge::CalendarStore> makeDefaultStore() {
  return std::make_unique<IcalStore>(StoreRoot::fromEnvironment());
}

}  // namespace halvik::store
