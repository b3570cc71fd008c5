// SPDX-License-Identifier: MIT
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "bridge/moment.h"

namespace halvik::store {

// Where an occurrence stands in the order a file's reading gives them: its event
// (overrides first, then the others, each in file order), then its source within the event
// (the start, each rule, the RDATEs), then its place in that source.
struct OccurrenceOrder {
  int event = 0;
  int source = 0;
  long position = 0;
  auto operator<=>(const OccurrenceOrder&) const = default;
};

struct Occurrence {
  bridge::Moment start, end;
  OccurrenceOrder order;
};

// A file's earliest occurrences, at most `limit`, by start and, for equal starts, in
// reading order: the ones that the events operation, which keeps the first of all events
// by start in the order the store gave them, could answer with. However many are offered,
// no more than `limit` are held.
class EarliestOccurrences {
 public:
  explicit EarliestOccurrences(std::size_t limit) : limit_(limit) {}

  void add(const Occurrence& occurrence);
  // Whether an occurrence of `event` starting at `start` is held: an event that gives one
  // start twice (a rule and an RDATE) has one occurrence there.
  bool holds(int event, bridge::Moment start) const;
  // Whether an occurrence starting then could be taken in (one starting at the latest
  // start held may, if it comes earlier in the file).
  bool couldTake(bridge::Moment start) const {
    return heap_.size() < limit_ || (!heap_.empty() && start <= heap_.front().start);
  }
  // Tells that an occurrence that may overlap the window was passed over unseen, as one
  // that could not be taken in.
  void passedOver() { complete_ = false; }
  // Whether every occurrence offered is held, and none passed over.
  bool complete() const { return complete_; }

  // The occurrences held, in reading order.
  std::vector<Occurrence> inReadingOrder() &&;

 private:
  std::size_t limit_;
  bool complete_ = true;
  std::vector<Occurrence> heap_;  // the latest (start, order) on top
  struct Held {
    int event;
    std::int64_t start;
    bool operator==(const Held&) const = default;
  };
  struct HeldHash {
    std::size_t operator()(const Held& h) const { return std::hash<std::int64_t>()(h.start * 31 + h.event); }
  };
  std::unordered_map<Held, int, HeldHash> held_;  // how many held at each event's start
  void forget(const Occurrence& occurrence);
};

}  // namespace halvik::store
