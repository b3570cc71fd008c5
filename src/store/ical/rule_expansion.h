// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <limits>

#include <libical/ical.h>

#include "bridge/moment.h"
#include "store/ical/ical_time.h"
#include "store/ical/wall_moments.h"

namespace halvik::store {

// The recurrence steps one file may still spend; once overspent, the file is passed over.
// Steps that only libical can take (see RuleCandidates) cost a few hundred times as much as
// the others, and are held to a budget of their own too.
class ExpansionBudget {
 public:
  explicit ExpansionBudget(long steps, long librarySteps = std::numeric_limits<long>::max())
      : left_(steps), libraryLeft_(librarySteps) {}
  bool spend(long steps) {
    left_ -= steps;
    return !overspent();
  }
  bool spendInLibrary(long steps) {
    libraryLeft_ -= steps;
    return spend(steps);
  }
  void spendAll() { left_ = -1; }
  bool overspent() const { return left_ < 0 || libraryLeft_ < 0; }
  long left() const { return left_; }

 private:
  long left_;
  long libraryLeft_;
};

// Where a rule's starts go, as the expansion finds them.
class StartSink {
 public:
  virtual ~StartSink() = default;
  // Whether a start at this wall time could still be wanted; asked first, and cheap, so
  // that the moments of the starts nobody wants are never worked out.
  virtual bool wants(std::chrono::local_seconds wall) = 0;
  // A start of the rule; `position` counts the rule's starts from 0.
  virtual void add(std::chrono::local_seconds wall, long position) = 0;
  // Whether a start at or after this wall time could still be wanted: once not, the
  // expansion counts the steps of the candidates left without producing them.
  virtual bool wantsAnyFrom(std::chrono::local_seconds wall) = 0;
};

// Gives `sink` the starts of `rule` from `start` that begin before `to`, in the order the
// rule gives them, paying for every candidate taken, wanted or not: the steps a file
// spends do not depend on what is asked of it but for the window's end.
//
// libical's iterator, asked for the next occurrence, tries candidates one by one until one
// passes the rule's narrowing parts (BYMONTH on a daily rule, BYHOUR on an hourly one), and
// gives up only in the year 2582: a rule that can never match, like
// FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30, would keep it busy for days. So those parts, and
// COUNT and UNTIL that depend on them, are applied here to each candidate instead, and
// expansion stops at the first candidate at or after `to`. The candidates themselves come
// from RuleCandidates where it covers the rule, else from libical.
void expandRule(icalrecurrencetype rule, const StatedTime& start, WallMoments& moments, bridge::Moment to,
                ExpansionBudget& budget, StartSink& sink);

// Moves the parts of `rule` that only narrow candidates at its frequency into `narrowing`.
// Finer frequencies have more of them; a yearly rule has none.
void takeNarrowingParts(icalrecurrencetype& rule, icalrecurrencetype& narrowing);

}  // namespace halvik::store
