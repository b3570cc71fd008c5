// SPDX-License-Identifier: MIT
// Dispatch for tests, behind the stand-in header, on std::thread and a virtual clock. Compiled as
// Objective-C++ only because blocks need clang's block support and its runtime.
#include <Block.h>
#include <dispatch/dispatch.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "fake_dispatch.h"

struct dispatch_queue_s {
  bool main;
};

struct dispatch_semaphore_s {
  intptr_t count;
  intptr_t waiters;
};

namespace {

// A copy of a block that runs it once and lets it go.
class HeldBlock {
 public:
  explicit HeldBlock(dispatch_block_t block) : block_(Block_copy(block)) {}
  HeldBlock(HeldBlock&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  HeldBlock(const HeldBlock&) = delete;
  HeldBlock& operator=(const HeldBlock&) = delete;
  ~HeldBlock() {
    if (block_) Block_release(block_);
  }
  void operator()() const { block_(); }

 private:
  dispatch_block_t block_;
};

dispatch_queue_s mainQueue{true};
dispatch_queue_s globalQueue{false};

// One lock for everything: the stand-in serves tests, where clarity beats contention.
struct World {
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t now = 0;
  std::multimap<std::uint64_t, HeldBlock> mainBlocks;
  std::multimap<std::uint64_t, HeldBlock> laterGlobalBlocks;
  std::vector<std::thread> workers;
  // Semaphores live as long as the process: callers under ARC never release them.
  std::vector<std::unique_ptr<dispatch_semaphore_s>> semaphores;

  ~World() { joinWorkers(); }

  void joinWorkers() {
    for (;;) {
      std::vector<std::thread> running;
      {
        const std::lock_guard lock(mutex);
        running.swap(workers);
      }
      if (running.empty()) return;
      for (std::thread& worker : running) worker.join();
    }
  }
};

World& world() {
  static World instance;
  return instance;
}

void startWorker(World& w, HeldBlock block) {
  w.workers.emplace_back([held = std::move(block)] { held(); });
}

void startDueGlobalBlocks(World& w) {
  while (!w.laterGlobalBlocks.empty() && w.laterGlobalBlocks.begin()->first <= w.now) {
    auto first = w.laterGlobalBlocks.begin();
    HeldBlock block = std::move(first->second);
    w.laterGlobalBlocks.erase(first);
    startWorker(w, std::move(block));
  }
}

}  // namespace

extern "C" {

dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta) {
  if (when == DISPATCH_TIME_FOREVER) return DISPATCH_TIME_FOREVER;
  const std::uint64_t base = when == DISPATCH_TIME_NOW ? halvik::standin::dispatchNow() : when;
  if (delta < 0) return base > std::uint64_t(-delta) ? base - std::uint64_t(-delta) : 0;
  return base + std::uint64_t(delta);
}

dispatch_queue_main_t dispatch_get_main_queue(void) { return &mainQueue; }

dispatch_queue_global_t dispatch_get_global_queue(intptr_t, uintptr_t) { return &globalQueue; }

void dispatch_async(dispatch_queue_t queue, dispatch_block_t block) {
  dispatch_after(DISPATCH_TIME_NOW, queue, block);
}

void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block) {
  World& w = world();
  const std::lock_guard lock(w.mutex);
  const std::uint64_t due = when == DISPATCH_TIME_NOW ? w.now : when;
  if (queue->main) {
    w.mainBlocks.emplace(due, HeldBlock(block));
  } else if (due <= w.now) {
    startWorker(w, HeldBlock(block));
  } else {
    w.laterGlobalBlocks.emplace(due, HeldBlock(block));
  }
}

dispatch_semaphore_t dispatch_semaphore_create(intptr_t value) {
  if (value < 0) return nullptr;
  World& w = world();
  const std::lock_guard lock(w.mutex);
  w.semaphores.push_back(std::make_unique<dispatch_semaphore_s>(dispatch_semaphore_s{value, 0}));
  return w.semaphores.back().get();
}

intptr_t dispatch_semaphore_wait(dispatch_semaphore_t dsema, dispatch_time_t timeout) {
  World& w = world();
  std::unique_lock lock(w.mutex);
  ++dsema->waiters;
  for (;;) {
    if (dsema->count > 0) {
      --dsema->count;
      --dsema->waiters;
      return 0;
    }
    if (timeout != DISPATCH_TIME_FOREVER && w.now >= timeout) {
      --dsema->waiters;
      return 1;
    }
    w.changed.wait(lock);
  }
}

intptr_t dispatch_semaphore_signal(dispatch_semaphore_t dsema) {
  World& w = world();
  const std::lock_guard lock(w.mutex);
  ++dsema->count;
  w.changed.notify_all();
  return dsema->waiters > 0 ? 1 : 0;
}

}  // extern "C"

namespace halvik::standin {

std::uint64_t dispatchNow() {
  World& w = world();
  const std::lock_guard lock(w.mutex);
  return w.now;
}

void advanceDispatchClock(std::uint64_t to) {
  World& w = world();
  const std::lock_guard lock(w.mutex);
  if (to <= w.now) return;
  w.now = to;
  startDueGlobalBlocks(w);
  w.changed.notify_all();
}

std::optional<std::uint64_t> nextMainQueueBlock() {
  World& w = world();
  const std::lock_guard lock(w.mutex);
  if (w.mainBlocks.empty()) return std::nullopt;
  return w.mainBlocks.begin()->first;
}

bool runNextMainQueueBlock() {
  World& w = world();
  std::unique_lock lock(w.mutex);
  if (w.mainBlocks.empty()) return false;
  auto first = w.mainBlocks.begin();
  const std::uint64_t due = first->first;
  HeldBlock block = std::move(first->second);
  w.mainBlocks.erase(first);
  lock.unlock();
  advanceDispatchClock(due);
  block();  // without the lock: the block may use Dispatch itself
  return true;
}

void waitForGlobalQueues() { world().joinWorkers(); }

void resetDispatch() {
  World& w = world();
  w.joinWorkers();
  std::multimap<std::uint64_t, HeldBlock> dropped, droppedLater;
  {
    const std::lock_guard lock(w.mutex);
    dropped.swap(w.mainBlocks);
    droppedLater.swap(w.laterGlobalBlocks);
    w.now = 0;
  }
  // Released outside the lock: a block's captures may reach Dispatch as they go.
}

}  // namespace halvik::standin
