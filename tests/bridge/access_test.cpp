// SPDX-License-Identifier: MIT
#include <thread>

#include <gtest/gtest.h>

#include "bridge/access.h"
#include "bridge_harness.h"
#include "store_under_test.h"

namespace halvik::bridge {
namespace {

using testing::answer;
using testing::errorOf;
using namespace std::chrono_literals;

// Checks how the store's numeric access state decides what the bridge answers: the words it
// reports, when it asks for access, and which operations it refuses. The AccessTest cases set
// fields of a MemoryStore, send a JSON request through answer() and compare the whole answer, so
// an extra or missing field fails too. The Wait tests call the timed wait directly, without a
// store.
class AccessTest : public testing::StoreScenario {};
HALVIK_RUN_ON_EVERY_STORE(AccessTest);

TEST_P(AccessTest, StatusWordsFollowTheStoreState) {
  // Numbers outside 0 to 4, here 5 and -1, must read as denied, so an unknown state never passes
  // for access.
  const std::pair<int, const char*> table[] = {
      {0, "not-determined"}, {1, "restricted"}, {2, "denied"}, {3, "full"},
      {4, "write-only"},     {5, "denied"},     {-1, "denied"}};
  for (const auto& [status, word] : table) {
    SCOPED_TRACE(word);
    const auto under = fresh();
    store::MemoryStore& store = under->data();
    store.status[EntityType::reminder] = status;
    // Calendars stay at 3 in each row, so an answer that mixed up the two kinds would show.
    store.status[EntityType::event] = 3;
    EXPECT_EQ(answer(under->bridge(), {{"v", 1}, {"op", "status"}}),
              (Json{{"v", 1}, {"ok", true}, {"reminders", word}, {"calendars", "full"}}));
  }
}

TEST_P(AccessTest, RequestReportsTheWordReadAfterTheStoreAnswered) {
  struct Case {
    const char* service;
    EntityType type;
    // The answer must come from the second number: 0 then 2 gives denied, where a status read too
    // early would give not-determined.
    int before, after;
    const char* word;
  } cases[] = {
      {"reminders", EntityType::reminder, 0, 3, "full"},
      {"reminders", EntityType::reminder, 3, 3, "full"},
      {"calendars", EntityType::event, 0, 2, "denied"},  // a refusal is an answer, not an error
      {"calendars", EntityType::event, 0, 4, "write-only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const auto under = fresh();
    store::MemoryStore& store = under->data();
    store.status[c.type] = c.before;
    store.statusAfterRequest[c.type] = c.after;
    EXPECT_EQ(answer(under->bridge(), {{"v", 1}, {"op", "request"}, {"service", c.service}}),
              (Json{{"v", 1}, {"ok", true}, {"service", c.service}, {"status", c.word}}));
    // Exactly one request reaches the store, even in the row where access was already full.
    EXPECT_EQ(store.accessRequests, 1);
  }
}

TEST_P(AccessTest, RequestWithoutAKnownServiceAsksNothing) {
  // Names match by case, and a value that is not a string gets the same error as an unknown name.
  for (const Json& service : {Json("Reminders"), Json(1), Json(nullptr), Json("")}) {
    SCOPED_TRACE(service.dump());
    const auto under = fresh();
    store::MemoryStore& store = under->data();
    EXPECT_EQ(answer(under->bridge(), {{"v", 1}, {"op", "request"}, {"service", service}}),
              errorOf("bad-request", "service: reminders or calendars"));
    EXPECT_EQ(store.accessRequests, 0);
  }
  EXPECT_EQ(answer(bridgeStore, {{"v", 1}, {"op", "request"}}),
            errorOf("bad-request", "service: reminders or calendars"));
}

TEST_P(AccessTest, RequestThatNeverCallsBackTimesOut) {
  // With no callback, only the time-out can end this request; 5 ms keeps the test short.
  store.accessRequestCallsBack = false;
  EXPECT_EQ(answer(bridgeStore, {{"v", 1}, {"op", "request"}, {"service", "calendars"}},
                   Timeouts{5ms, 5ms}),
            errorOf("failed", "macOS did not answer in time"));
}

TEST(Wait, DoneBeforeTheWaitBeginsPassesAtOnce) {
  // The starter calls done before it returns, so even a limit of zero must count as success.
  EXPECT_TRUE(wait(0ms, [](std::function<void()> done) { done(); }));
}

TEST(Wait, DoneFromAnotherThreadInTimePasses) {
  // Declared outside the starter, which returns while the thread still runs. The thread takes its
  // own copy of done, because the parameter ends with the starter.
  std::thread later;
  EXPECT_TRUE(wait(10s, [&](std::function<void()> done) {
    later = std::thread([done] {
      std::this_thread::sleep_for(5ms);
      done();
    });
  }));
  // Destroying a thread that has not been joined would end the whole test program.
  later.join();
}

TEST(Wait, TheStarterTimeDoesNotCountAndALateDoneIsHarmless) {
  // Outlives the second wait, so that done can be called after that wait has given up.
  std::function<void()> kept;
  EXPECT_TRUE(wait(50ms, [&](std::function<void()> done) {
    std::this_thread::sleep_for(100ms);  // longer than the time-out, but before the deadline
    done();
  }));
  EXPECT_FALSE(wait(1ms, [&](std::function<void()> done) { kept = std::move(done); }));
  kept();  // the waiter is gone; this must touch nothing freed
}

TEST_P(AccessTest, DataOperationsNeedFullAccessOfTheirKind) {
  struct Case {
    const char* op;
    EntityType type;
    const char* message;
  } cases[] = {
      {"events", EntityType::event, "Calendars are not allowed"},
      {"reminders", EntityType::reminder, "Reminders are not allowed"},
      {"complete", EntityType::reminder, "Reminders are not allowed"},
      {"add", EntityType::reminder, "Reminders are not allowed"},
      {"update", EntityType::reminder, "Reminders are not allowed"},
  };
  for (const Case& c : cases) {
    // Write-only is refused even for add, and the unknown state 9 is reported as denied.
    for (const auto& [status, word] : {std::pair{4, "write-only"}, std::pair{0, "not-determined"},
                                        std::pair{1, "restricted"}, std::pair{9, "denied"}}) {
      SCOPED_TRACE(std::string(c.op) + " " + word);
      const auto under = fresh();
      store::MemoryStore& store = under->data();
      // Both kinds are granted first and then only the one under test is lowered, so the refusal
      // must come from the operation's own kind. In the other order the grant would undo the
      // lowering.
      testing::grantFullAccess(store);
      store.status[c.type] = status;
      // Malformed fields too: access is checked before any of them is read.
      EXPECT_EQ(answer(under->bridge(), {{"v", 1}, {"op", c.op}, {"from", 3}, {"lists", 3}, {"id", 3}}),
                errorOf(word, c.message));
    }
  }
}

}  // namespace
}  // namespace halvik::bridge
