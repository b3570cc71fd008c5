// SPDX-License-Identifier: MIT
#include "store/one_shot_allocator.h"

#include <malloc.h>

namespace halvik::store {

// Adjusts malloc process-wide; padding each heap growth by 16 MiB leaves fewer system calls for
// later allocations.
void tuneAllocatorForOneShotRun() {
  constexpr int largeBlock = 64 << 20;
  mallopt(M_MMAP_THRESHOLD, largeBlock);
  mallopt(M_TRIM_THRESHOLD, largeBlock);
  mallopt(M_TOP_PAD, 16 << 20);
}

}  // namespace halvik::store
