// SPDX-License-Identifier: MIT
#pragma once

#include <Block.h>

namespace halvik::testing {

// A heap copy of a block, as the platform's frameworks keep the completions they are given;
// released with the last holder.
template <typename BlockType>
class HeldBlock {
 public:
  explicit HeldBlock(BlockType block) : block_(block ? Block_copy(block) : BlockType()) {}
  HeldBlock(const HeldBlock& other) : HeldBlock(other.block_) {}
  HeldBlock& operator=(const HeldBlock&) = delete;
  ~HeldBlock() {
    if (block_) Block_release(block_);
  }
  BlockType get() const { return block_; }

 private:
  BlockType block_;
};

}  // namespace halvik::testing
