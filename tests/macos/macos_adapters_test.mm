// SPDX-License-Identifier: MIT
// What the shared scenario tests cannot see of the Mac adapters, and the Dispatch fake that
// they and other adapters' tests stand on.
#import <AppKit/AppKit.h>
#include <dispatch/dispatch.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "alerts/macos/app_kit_application.h"
#include "fake_app_kit.h"
#include "fake_dispatch.h"

namespace halvik::testing {
namespace {

TEST(AppKitApplication, RunsAsAnAccessoryThatHearsLaunchingWillAndDidFinish) {
  std::vector<std::string> heard;
  serveAppKitWith(nullptr, nullptr, [&] { heard.push_back("between"); });
  {
    alerts::AppKitApplication application([](int) {});
    @autoreleasepool {
      application.run({[&] { heard.push_back("will finish"); }, [&] { heard.push_back("did finish"); }});
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"will finish", "between", "did finish"}));
    EXPECT_EQ([NSApp activationPolicy], NSApplicationActivationPolicyAccessory);
    EXPECT_NE([NSApp delegate], nil);
  }
  serveAppKitWith(nullptr, nullptr);
}

constexpr std::uint64_t second = 1'000'000'000;

TEST(FakeDispatch, MainQueueRunsInTimeOrderOnVirtualTime) {
  standin::resetDispatch();
  __block std::vector<std::string> ran;
  dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 2 * second), dispatch_get_main_queue(), ^{
    ran.push_back("later");
  });
  dispatch_async(dispatch_get_main_queue(), ^{
    ran.push_back("soon");
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, second), dispatch_get_main_queue(), ^{
      ran.push_back("a second after soon");
    });
  });
  EXPECT_EQ(standin::nextMainQueueBlock(), 0U);
  while (standin::runNextMainQueueBlock()) {
  }
  EXPECT_EQ(ran, (std::vector<std::string>{"soon", "a second after soon", "later"}));
  EXPECT_EQ(standin::dispatchNow(), 2 * second);
}

TEST(FakeDispatch, SemaphoreWaitEndsAtASignalOrWhenVirtualTimePassesItsDeadline) {
  standin::resetDispatch();
  dispatch_semaphore_t signalled = dispatch_semaphore_create(0);
  dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), ^{
    dispatch_semaphore_signal(signalled);
  });
  EXPECT_EQ(dispatch_semaphore_wait(signalled, DISPATCH_TIME_FOREVER), 0);

  dispatch_semaphore_t never = dispatch_semaphore_create(0);
  std::atomic<int> outcome{-1};
  const dispatch_time_t deadline = dispatch_time(DISPATCH_TIME_NOW, 15 * second);
  std::thread waiter([&] { outcome = static_cast<int>(dispatch_semaphore_wait(never, deadline)); });
  standin::advanceDispatchClock(14 * second);
  EXPECT_EQ(outcome, -1);  // still waiting
  standin::advanceDispatchClock(15 * second);
  waiter.join();
  EXPECT_NE(outcome, 0);
  standin::waitForGlobalQueues();
}

}  // namespace
}  // namespace halvik::testing
