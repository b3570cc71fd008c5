// SPDX-License-Identifier: MIT
#include "store/vdir/earliest_events.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace halvik::store {

// An event without a start never reaches an answer; it sorts last, so that it does not take
// the place of one that can.
bool EarliestEvents::earlier(const Held& a, const Held& b) {
  return std::tie(a.start, a.file, a.place) < std::tie(b.start, b.file, b.place);
}

EarliestEvents::EarliestEvents(std::size_t limit) : limit_(limit) {
  // Room for an answer's worth at once: growing step by step copies the events and touches
  // fresh memory each time. A larger limit grows as it fills.
  constexpr std::size_t roomAtOnce = 4096;
  heap_.reserve(std::min(limit, roomAtOnce));
  events_.reserve(std::min(limit, roomAtOnce));
}

void EarliestEvents::add(std::size_t file, std::vector<bridge::Event> events) {
  std::lock_guard guard(lock_);
  for (std::size_t place = 0; place < events.size(); ++place) {
    bridge::Event& e = events[place];
    Held held{e.start.value_or(bridge::Moment::max()), file, place, events_.size()};
    if (heap_.size() == limit_) {
      if (limit_ == 0 || !earlier(held, heap_.front())) continue;
      std::pop_heap(heap_.begin(), heap_.end(), earlier);
      held.slot = heap_.back().slot;  // the latest gives up its slot
      heap_.pop_back();
      events_[held.slot] = std::move(e);
    } else {
      events_.push_back(std::move(e));
    }
    heap_.push_back(held);
    std::push_heap(heap_.begin(), heap_.end(), earlier);
    if (heap_.size() == limit_) {
      latestUseful_.store(heap_.front().start.time_since_epoch().count(), std::memory_order_relaxed);
    }
  }
}

std::vector<bridge::Event> EarliestEvents::take() {
  std::lock_guard guard(lock_);
  std::sort(heap_.begin(), heap_.end(),
            [](const Held& a, const Held& b) { return std::tie(a.file, a.place) < std::tie(b.file, b.place); });
  // Every slot holds one event the heap keeps: put the slots in the heap's order where they
  // are, cycle by cycle, rather than move them all into fresh memory.
  std::vector<bool> placed(heap_.size(), false);
  for (std::size_t start = 0; start < heap_.size(); ++start) {
    if (placed[start]) continue;
    bridge::Event first = std::move(events_[start]);
    std::size_t at = start;
    while (heap_[at].slot != start) {
      events_[at] = std::move(events_[heap_[at].slot]);
      placed[at] = true;
      at = heap_[at].slot;
    }
    events_[at] = std::move(first);
    placed[at] = true;
  }
  heap_.clear();
  return std::exchange(events_, {});
}

}  // namespace halvik::store
