// SPDX-License-Identifier: MIT
// What the GNU Objective-C runtime and GNUstep allocate once and keep where the leak checker
// cannot see it, kept out of its reports; objects the adapters or fakes allocate are still
// checked.
#import <Foundation/Foundation.h>

#include <gtest/gtest.h>

extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __asan_default_options();
extern "C" void halvik_make_foundation_placeholders();

extern "C" const char* __lsan_default_suppressions() {
  return "leak:objc_malloc\n"                 // the runtime's class and method tables
         "leak:class_copyMethodList\n"
         "leak:halvik_make_foundation_placeholders\n";
}

// GNUstep's libraries keep no frame pointers: without the full unwinder a leak's stack ends
// inside them, before any name the suppressions could match.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

// GNUstep makes the placeholder behind NSMutableDictionary's class cluster, and its tables
// of time zones (one more on the first name it does not know), on first use. They are made here first, before any test, so that the
// suppression above can name them. Not at
// static initialisation: GNUstep is not ready then. UTC comes first among the zones: GNUstep
// keeps one zone for each offset from GMT, and its first calendar would otherwise make the one
// for 0 under the name GMT+0000, which every later request for UTC then gets.
extern "C" __attribute__((noinline)) void halvik_make_foundation_placeholders() {
  @autoreleasepool {
    [[[NSMutableDictionary alloc] init] release];
    [NSTimeZone timeZoneWithName:@"UTC"];
    [NSTimeZone timeZoneWithName:@"Europe/Berlin"];
    [NSTimeZone timeZoneWithName:@"Nowhere/Else"];
  }
}

namespace {

class FoundationPlaceholders : public ::testing::Environment {
 public:
  void SetUp() override { halvik_make_foundation_placeholders(); }
};

const auto* const placeholders = ::testing::AddGlobalTestEnvironment(new FoundationPlaceholders);

}  // namespace
