// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

#include "bridge/store_types.h"

namespace halvik::store {

// The earliest events of a whole store, at most `limit`, gathered file by file from
// several threads: by start, then in the store's order of files, then in each file's own
// order. Those are the events the events operation answers with, in the order it would
// put them, however many the store holds; no more than `limit` are held at any time.
class EarliestEvents {
 public:
  explicit EarliestEvents(std::size_t limit);

  // A file's events, in its own order; `file` is its place in the store's order.
  void add(std::size_t file, std::vector<bridge::Event> events);

  // Those held, in the store's order: files in order, each file's in its own.
  std::vector<bridge::Event> take();

  // No event that starts after this can be taken any more: the start of the latest held
  // once `limit` are held, else the end of time. It only ever moves earlier.
  bridge::Moment latestUseful() const {
    return bridge::Moment(bridge::Moment::duration(latestUseful_.load(std::memory_order_relaxed)));
  }

 private:
  // The heap orders small keys; each event stays in its slot from the time it is taken
  // until it is given back, since moving whole events about the heap was most of the cost.
  struct Held {
    bridge::Moment start;
    std::size_t file, place;
    std::size_t slot;  // in events_
  };
  static bool earlier(const Held& a, const Held& b);

  std::size_t limit_;
  std::mutex lock_;
  std::vector<Held> heap_;  // the latest on top
  std::vector<bridge::Event> events_;
  std::atomic<bridge::Moment::rep> latestUseful_{bridge::Moment::max().time_since_epoch().count()};
};

}  // namespace halvik::store
