// SPDX-License-Identifier: MIT
// halvik-eventkit: one request line on standard input, one answer line on standard output.
#include <cstdlib>

#include "bridge/bridge_process.h"
#include "shared/detached_process.h"
#include "shared/silent_standard_error.h"
#include "store/default_store.h"

int main() {
  halvik::silenceStandardError();
  auto store = halvik::store::makeDefaultStore();
  auto zones = halvik::store::makeDefaultTimeZones();
  const int status = halvik::bridge::runBridgeProcess(*store, *zones);
  // What can wait, keeping the cache, goes on in a process of its own: the main application
  // waits for this one to end, not for that.
  halvik::runDetached(halvik::store::takeWorkAfterAnswer());
  // The answer is out. A store search given up on after its time-out may still be running on
  // a thread of its own; ending here, without exit-time destructors, keeps it from touching
  // anything torn down under it, and nothing is buffered that would need flushing.
  std::_Exit(status);
}
