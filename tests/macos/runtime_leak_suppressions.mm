// What the GNU Objective-C runtime and GNUstep allocate once and keep where the leak checker
// cannot see it, kept out of its reports; objects the adapters or fakes allocate are still
// checked.
#import <Foundation/Foundation.h>

#include <gtest/gtest.h>

extern "C" const char* __lsan_default_suppressions();
extern "C" void halvik_make_foundation_placeholders();

extern "C" const char* __lsan_default_suppressions() {
  return "leak:objc_malloc\n"                 // the runtime's class and method tables
         "leak:class_copyMethodList\n"
         "leak:halvik_make_foundation_placeholders\n";
}

// GNUstep makes the placeholder behind NSMutableDictionary's class cluster on first use. It
// is made here first, before any test, so that the suppression above can name it. Not at
// static initialisation: GNUstep is not ready then.
extern "C" __attribute__((noinline)) void halvik_make_foundation_placeholders() {
  @autoreleasepool {
    [[[NSMutableDictionary alloc] init] release];
  }
}

namespace {

class FoundationPlaceholders : public ::testing::Environment {
 public:
  void SetUp() override { halvik_make_foundation_placeholders(); }
};

const auto* const placeholders = ::testing::AddGlobalTestEnvironment(new FoundationPlaceholders);

}  // namespace
