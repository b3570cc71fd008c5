// SPDX-License-Identifier: MIT
#pragma once

#import <Foundation/Foundation.h>

#include <type_traits>

#if !__has_feature(objc_arc)
#include <Block.h>
#endif

// The adapters are written for ARC. Where they are also built without it (against GNUstep,
// whose runtime has no ARC), these do by hand what ARC does on the Mac, so that those builds
// neither leak nor free early. Under ARC they do nothing.
namespace halvik::alerts {

// Hands a newly made object to the current autorelease pool.
template <typename T>
T* autoreleased(T* made) {
#if __has_feature(objc_arc)
  return made;
#else
  return [made autorelease];
#endif
}

// Replaces what a strong C++ member holds.
template <typename Held>
void keep(Held& held, std::type_identity_t<Held> made) {
#if __has_feature(objc_arc)
  held = made;
#else
  [made retain];
  [held release];
  held = made;
#endif
}

// A block that C++ code keeps to call later. ARC copies a captured block to the heap and
// releases it with its holder; without ARC that is done here.
template <typename BlockType>
class KeptBlock {
 public:
  explicit KeptBlock(BlockType block) : block_(copied(block)) {}
  KeptBlock(const KeptBlock& other) : block_(copied(other.block_)) {}
  KeptBlock& operator=(const KeptBlock&) = delete;
  ~KeptBlock() {
#if !__has_feature(objc_arc)
    if (block_) Block_release(block_);
#endif
  }
  BlockType get() const { return block_; }

 private:
  static BlockType copied(BlockType block) {
#if __has_feature(objc_arc)
    return block;
#else
    return block ? Block_copy(block) : BlockType();
#endif
  }
  BlockType block_;
};

}  // namespace halvik::alerts
