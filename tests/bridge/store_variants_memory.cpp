// SPDX-License-Identifier: MIT
#include "store_under_test.h"

namespace halvik::testing {
namespace {

// Supplies the scenario tests with the plain memory store as their one variant, with a new store
// per call and the same object behind both data() and bridge().
class MemoryStoreUnderTest : public StoreUnderTest {
 public:
  store::MemoryStore& data() override { return store_; }
  bridge::CalendarStore& bridge() override { return store_; }

 private:
  store::MemoryStore store_;
};

}  // namespace

std::vector<std::string> storeVariants() { return {"memory"}; }

std::unique_ptr<StoreUnderTest> makeStoreUnderTest(const std::string&) {
  return std::make_unique<MemoryStoreUnderTest>();
}

}  // namespace halvik::testing
