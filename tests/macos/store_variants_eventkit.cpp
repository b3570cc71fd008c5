// SPDX-License-Identifier: MIT
// The scenario tests, run through the EventKit adapter over the fake EventKit.
#include "bridge/store_under_test.h"
#include "fake_eventkit.h"
#include "store/eventkit/eventkit_store.h"

namespace halvik::testing {
namespace {

class EventKitStoreUnderTest : public StoreUnderTest {
 public:
  store::MemoryStore& data() override { return world_; }
  bridge::CalendarStore& bridge() override { return adapter_; }

 private:
  // Torn down in reverse: the adapter first, then the fake once its replies are in.
  store::MemoryStore world_;
  FakeEventKit fake_{world_};
  store::EventKitStore adapter_;
};

}  // namespace

std::vector<std::string> storeVariants() { return {"eventkit"}; }

std::unique_ptr<StoreUnderTest> makeStoreUnderTest(const std::string&) {
  return std::make_unique<EventKitStoreUnderTest>();
}

}  // namespace halvik::testing
