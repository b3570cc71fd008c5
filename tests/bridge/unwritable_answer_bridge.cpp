// SPDX-License-Identifier: MIT
// A bridge whose store hands out a calendar identifier that is not UTF-8, the one kind of
// store text that goes into answers unchanged, so that the process's fallback line can be
// seen from outside.
#include "bridge/bridge_process.h"
#include "store/memory/memory_store.h"
#include "store/memory/memory_time_zones.h"

int main() {
  halvik::store::MemoryStore store;
  store.status[halvik::bridge::EntityType::reminder] = 3;
  store.reminderLists.push_back({"bad\xFF", "Title", std::nullopt, std::nullopt, 2});
  return halvik::bridge::runBridgeProcess(store, halvik::store::MemoryTimeZones{});
}
