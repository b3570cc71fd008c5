// SPDX-License-Identifier: MIT
// The test's hand on the fake Dispatch behind sdk-standin/include/dispatch: time there is
// virtual, and the main queue runs only when the test runs it, on the test's own thread.
#pragma once

#include <cstdint>
#include <optional>

namespace halvik::standin {

// Nanoseconds on the virtual clock that every dispatch time is measured on.
std::uint64_t dispatchNow();

// Moves the clock forward to `to` (never back). Semaphore waits whose deadline it passes give
// up, and blocks sent with a delay to a global queue whose time has come start.
void advanceDispatchClock(std::uint64_t to);

// When the earliest block on the main queue falls due, or none when it is empty.
std::optional<std::uint64_t> nextMainQueueBlock();

// Runs the earliest block on the main queue on this thread, moving the clock to its time
// first if it lies ahead. False when the main queue is empty.
bool runNextMainQueueBlock();

// Waits until every block given to a global queue so far has finished.
void waitForGlobalQueues();

// Drops every block still waiting for the main queue or for its time, and sets the clock back
// to zero: the start of a test.
void resetDispatch();

}  // namespace halvik::standin
