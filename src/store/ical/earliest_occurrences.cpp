// SPDX-License-Identifier: MIT
#include "store/ical/earliest_occurrences.h"

#include <algorithm>

namespace halvik::store {
namespace {

// As the heap's comparison this puts the latest occurrence at the front, which is the one to give
// up when an earlier one arrives.
bool earlier(const Occurrence& a, const Occurrence& b) {
  if (a.start != b.start) return a.start < b.start;
  return a.order < b.order;
}

}  // namespace

void EarliestOccurrences::add(const Occurrence& occurrence) {
  if (heap_.size() == limit_) {
    complete_ = false;
    // The limit is tested first because a limit of 0 leaves the heap empty, with no front to
    // compare.
    if (limit_ == 0 || !earlier(occurrence, heap_.front())) return;
    std::pop_heap(heap_.begin(), heap_.end(), earlier);
    // `pop_heap` has moved the latest occurrence to the back, where its count is taken off before
    // it is removed.
    forget(heap_.back());
    heap_.pop_back();
  }
  heap_.push_back(occurrence);
  std::push_heap(heap_.begin(), heap_.end(), earlier);
  ++held_[{occurrence.order.event, occurrence.start.time_since_epoch().count()}];
}

void EarliestOccurrences::forget(const Occurrence& occurrence) {
  const auto it = held_.find({occurrence.order.event, occurrence.start.time_since_epoch().count()});
  if (it != held_.end() && --it->second == 0) held_.erase(it);
}

bool EarliestOccurrences::holds(int event, bridge::Moment start) const {
  return held_.count({event, start.time_since_epoch().count()}) > 0;
}

std::vector<Occurrence> EarliestOccurrences::inReadingOrder() && {
  // Sorting by reading order breaks the heap, so nothing may be added afterwards.
  std::sort(heap_.begin(), heap_.end(), [](const Occurrence& a, const Occurrence& b) { return a.order < b.order; });
  return std::move(heap_);
}

}  // namespace halvik::store
