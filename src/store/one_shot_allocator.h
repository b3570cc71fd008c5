// SPDX-License-Identifier: MIT
#pragma once

namespace halvik::store {

// Sets the C library's allocator up for a process that answers once and exits: memory it
// frees is kept for the next allocation rather than handed back to the system and faulted
// in again page by page, and large blocks come from the same heap.
// Page faults are a large part of a warm run's cost, the more so in a virtual machine.
void tuneAllocatorForOneShotRun();

}  // namespace halvik::store
