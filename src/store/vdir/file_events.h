// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "bridge/store_types.h"

namespace halvik::store {

// What an events file yields for a span: its earliest events there.
struct FileEvents {
  // In the order the file gives them: its events in file order (overrides first), each
  // event's occurrences in the order its start, rules and RDATEs give them. The events
  // operation keeps that order for equal starts.
  std::vector<bridge::Event> events;
  // False when more events overlap the span than were kept: the earliest were kept, by
  // start and then in that order.
  bool complete = true;
};

}  // namespace halvik::store
