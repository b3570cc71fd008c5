// halvik-eventkit: one request line on standard input, one answer line on standard output.
#include "bridge/bridge_process.h"
#include "store/default_store.h"

int main() {
  auto store = halvik::store::makeDefaultStore();
  return halvik::bridge::runBridgeProcess(*store);
}
