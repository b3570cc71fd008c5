// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/memory/memory_store.h"

namespace halvik::testing {

// One implementation of the store that the scenario tests run the bridge on. A test seeds
// and reads back plain data in `data()`; the bridge talks to `bridge()`, which shows that
// data through the implementation under test. For the memory store both are the same
// object; for a platform adapter, `data()` feeds a fake of the platform underneath it, so a
// field the adapter maps wrongly fails the same scenario that passes in memory.
class StoreUnderTest {
 public:
  virtual ~StoreUnderTest() = default;
  virtual store::MemoryStore& data() = 0;
  virtual bridge::CalendarStore& bridge() = 0;
  // Why the implementation cannot show what `data()` holds now, when its platform has no
  // way to hold it (a list identifier it would not take, an event without a start); none
  // when it can. Scenarios that seed such data skip themselves on it.
  virtual std::optional<std::string> unheld() { return std::nullopt; }
};

// The implementations this test program runs the scenarios on, and how to make each; every
// test program that holds the scenarios links exactly one definition of both.
std::vector<std::string> storeVariants();
std::unique_ptr<StoreUnderTest> makeStoreUnderTest(const std::string& variant);

// A scenario test, run once per implementation.
class StoreScenario : public ::testing::TestWithParam<std::string> {
 protected:
  std::unique_ptr<StoreUnderTest> fresh() const { return makeStoreUnderTest(GetParam()); }

  std::unique_ptr<StoreUnderTest> under_ = fresh();
  store::MemoryStore& store = under_->data();
  bridge::CalendarStore& bridgeStore = under_->bridge();
};

// Skips the scenario, with the reason, on an implementation that cannot hold its data.
#define HALVIK_SKIP_WHEN_UNHELD()                                                   \
  do {                                                                              \
    if (const auto why = under_->unheld()) GTEST_SKIP() << *why;                    \
  } while (false)

#define HALVIK_RUN_ON_EVERY_STORE(fixture) \
  INSTANTIATE_TEST_SUITE_P(Stores, fixture, ::testing::ValuesIn(::halvik::testing::storeVariants()), \
                           [](const auto& info) { return info.param; })

}  // namespace halvik::testing
