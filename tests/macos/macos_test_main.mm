// SPDX-License-Identifier: MIT
// Runs the tests inside one autorelease pool, as a Mac application runs its work inside the
// event loop's. Without a pool GNUstep logs each autoreleased object, and an NSBundle released
// then deadlocks on its own path cache while logging.
#import <Foundation/Foundation.h>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  @autoreleasepool {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
  }
}
