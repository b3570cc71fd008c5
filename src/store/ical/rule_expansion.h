// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include <libical/ical.h>

#include "bridge/moment.h"
#include "store/ical/ical_time.h"

namespace halvik::store {

// The recurrence steps one file may still spend; once overspent, the file is passed over.
class ExpansionBudget {
 public:
  explicit ExpansionBudget(long steps) : left_(steps) {}
  bool spend(long steps) {
    left_ -= steps;
    return left_ >= 0;
  }
  void spendAll() { left_ = -1; }
  bool overspent() const { return left_ < 0; }

 private:
  long left_;
};

// Adds to `starts` the occurrences of `rule` from `start` that begin before `to`, paying
// for every step taken.
//
// The library's iterator, asked for the next occurrence, tries candidates one by one until
// one passes the rule's narrowing parts (BYMONTH on a daily rule, BYHOUR on an hourly one),
// and gives up only in the year 2582: a rule that can never match, like
// FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30, would keep it busy for days. So those parts, and
// COUNT and UNTIL that depend on them, are applied here to each candidate instead, and
// expansion stops at the first candidate at or after `to`.
void expandRule(icalrecurrencetype rule, const StatedTime& start, bridge::Moment to,
                ExpansionBudget& budget, std::vector<StatedTime>& starts);

}  // namespace halvik::store
