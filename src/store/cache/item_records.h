// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bridge/store_types.h"
#include "store/vdir/reminder_identifiers.h"

namespace halvik::store {

// What one item file yields, written down so that it reads back exactly as it was: every
// field, every absent value, every byte of every text. A cached copy must give the same
// answers as reading the file again.

// `complete`: the events are all the file has over the span they are kept for; else only
// the earliest of them there (see FileEvents).
std::string encodeEvents(const std::vector<bridge::Event>& events, bool complete = true);
// Appends the written events that overlap [from, to), in their written order. False when
// the text is not a whole list of events; `out` may then hold some of them.
bool decodeEvents(std::string_view text, bridge::Moment from, bridge::Moment to,
                  std::vector<bridge::Event>& out);
// The same, and whether they were written as complete.
bool decodeEvents(std::string_view text, bridge::Moment from, bridge::Moment to,
                  std::vector<bridge::Event>& out, bool& complete);
// The same, leaving out those that start after `latestStart`, which are only counted: in
// `inWindow`, with those appended, all that overlap [from, to).
bool decodeEvents(std::string_view text, bridge::Moment from, bridge::Moment to,
                  std::vector<bridge::Event>& out, bool& complete, bridge::Moment latestStart,
                  std::size_t& inWindow);

// Whether an occurrence is part of the answer for [from, to): the rule the reading of item
// files applies, so that occurrences kept for a wider span filter down to the same answer.
bool overlapsWindow(bridge::Moment start, bridge::Moment end, bridge::Moment from, bridge::Moment to);

// To-dos with their places in their file; the file's name is not written, as the cache
// keeps them by it.
std::string encodeTodos(const std::vector<FoundTodo>& todos);
// Appends the written to-dos, placed in the file `fileStem`; false when the text is not a
// whole list of to-dos.
bool decodeTodos(std::string_view text, const std::string& fileStem, std::vector<FoundTodo>& out);

}  // namespace halvik::store
