// SPDX-License-Identifier: MIT
// A block that captured a C++ object by copy must run the object's copy constructor when
// Block_copy moves it to the heap and its destructor once per copy when released. This only
// holds when libBlocksRuntime's Block_copy is the one linked, ahead of the blocks runtime
// bundled inside libgnustep-base.
#import <Foundation/Foundation.h>
#include <Block.h>

#include <gtest/gtest.h>

namespace {

struct Counted {
  static inline int alive = 0;
  static inline int destroyed = 0;
  int value;
  explicit Counted(int v) : value(v) { ++alive; }
  Counted(const Counted& other) : value(other.value) { ++alive; }
  ~Counted() {
    --alive;
    ++destroyed;
    value = -1;
  }
};

TEST(BlockCopy, CopiedBlockKeepsItsOwnCopyAndDestroysItOnce) {
  Counted::alive = 0;
  Counted::destroyed = 0;
  int (^heapBlock)(void) = nullptr;
  {
    Counted original(42);
    int (^stackBlock)(void) = ^{ return original.value; };
    heapBlock = Block_copy(stackBlock);
  }
  // The stack block and `original` are gone; the heap copy still holds a live object.
  EXPECT_EQ(Counted::alive, 1);
  EXPECT_EQ(heapBlock(), 42);
  Block_release(heapBlock);
  EXPECT_EQ(Counted::alive, 0);
  EXPECT_GE(Counted::destroyed, 2);
}

TEST(BlockCopy, FoundationRunsInTheSameProgram) {
  @autoreleasepool {
    NSString* text = [NSString stringWithUTF8String:"Ærlig talt"];
    EXPECT_STREQ([text UTF8String], "Ærlig talt");
  }
}

}  // namespace
