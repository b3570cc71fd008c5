// SPDX-License-Identifier: MIT
#include "shared/later_work.h"

#include <utility>

namespace halvik {

// Queues work under a mutex; taking swaps the queue out empty, and the pieces then run without the
// lock.
void WorkAfterAnswer::add(std::function<void()> work) {
  std::lock_guard guard(lock_);
  work_.push_back(std::move(work));
}

std::function<void()> WorkAfterAnswer::take() {
  std::vector<std::function<void()>> all;
  {
    std::lock_guard guard(lock_);
    all.swap(work_);
  }
  if (all.empty()) return {};
  return [all = std::move(all)] {
    for (const auto& work : all) work();
  };
}

LaterWork WorkAfterAnswer::adder() {
  // The function keeps a bare pointer to this queue, so the queue must outlive every copy.
  return [this](std::function<void()> work) { add(std::move(work)); };
}

void runLater(const LaterWork& later, std::function<void()> work) {
  if (later) later(std::move(work));
  else work();
}

}  // namespace halvik
