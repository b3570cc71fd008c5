#include "store/default_store.h"
#include "store/eventkit/eventkit_store.h"

namespace halvik::store {

std::unique_ptr<bridge::CalendarStore> makeDefaultStore() {
  return std::make_unique<EventKitStore>();
}

}  // namespace halvik::store
