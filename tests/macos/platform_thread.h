// SPDX-License-Identifier: MIT
#pragma once

#import <Foundation/Foundation.h>

#include <functional>
#include <thread>

namespace halvik::testing {

// Runs `work` on a thread of its own and waits for it, as the platform calls a completion on a
// queue of its choosing: never the main thread, yet in an order the test knows.
inline void onPlatformThread(const std::function<void()>& work) {
  std::thread([&work] {
    @autoreleasepool {
      work();
    }
  }).join();
}

}  // namespace halvik::testing
