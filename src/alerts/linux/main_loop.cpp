// SPDX-License-Identifier: MIT
#include "alerts/linux/main_loop.h"

namespace halvik::alerts {

void MainLoop::runAfter(std::chrono::milliseconds delay, Block block) {
  {
    std::lock_guard lock(mutex_);
    // Blocks due at the same instant keep the order in which they were added, as a multimap
    // inserts equal keys last.
    blocks_.emplace(std::chrono::steady_clock::now() + delay, std::move(block));
  }
  wake_.notify_all();
}

void MainLoop::exit(int status) {
  {
    std::lock_guard lock(mutex_);
    // The first status stays: exit(2) followed by terminate() still ends with 2.
    if (!status_) status_ = status;
  }
  wake_.notify_all();
}

void MainLoop::terminate() { exit(0); }

int MainLoop::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Tested before the blocks, so those still queued at the end never run.
    if (status_) return *status_;
    if (blocks_.empty()) {
      wake_.wait(lock);
      continue;
    }
    const auto first = blocks_.begin();
    if (first->first > std::chrono::steady_clock::now()) {
      wake_.wait_until(lock, first->first);
      // Look again from the start: the wake may mean an earlier block or an end.
      continue;
    }
    Block block = std::move(first->second);
    blocks_.erase(first);
    // Released while the block runs, since it may call runAfter or exit, which take the same
    // mutex.
    lock.unlock();
    block();
    lock.lock();
  }
}

}  // namespace halvik::alerts
