#include "store/default_store.h"
#include "store/memory_store.h"

namespace halvik::store {

// Until a real store exists on this platform the bridge answers from an empty one that has
// never been granted access.
std::unique_ptr<bridge::CalendarStore> makeDefaultStore() { return std::make_unique<MemoryStore>(); }

}  // namespace halvik::store
