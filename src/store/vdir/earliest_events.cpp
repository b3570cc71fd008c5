// SPDX-License-Identifier: MIT
#include "store/vdir/earliest_events.h"

#include <algorithm>
#include <tuple>

namespace halvik::store {

// An event without a start never reaches an answer; it sorts last, so that it does not take
// the place of one that can.
bool EarliestEvents::earlier(const Held& a, const Held& b) {
  return std::tie(a.start, a.file, a.place) < std::tie(b.start, b.file, b.place);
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
  }
}

std::vector<bridge::Event> EarliestEvents::take() {
  std::lock_guard guard(lock_);
  std::sort(heap_.begin(), heap_.end(),
            [](const Held& a, const Held& b) { return std::tie(a.file, a.place) < std::tie(b.file, b.place); });
  std::vector<bridge::Event> events;
  events.reserve(heap_.size());
  for (const Held& held : heap_) events.push_back(std::move(events_[held.slot]));
  heap_.clear();
  events_.clear();
  return events;
}

}  // namespace halvik::store
