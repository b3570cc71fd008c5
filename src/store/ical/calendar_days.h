// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <map>
#include <utility>
#include <vector>

namespace halvik::store {

// The days a monthly or yearly rule picks in each of its periods, as libical's iterator
// picks them: days of the month (counted from the end when negative), weekdays (every one,
// or the first, second... or last of the month, or of the year when no month is listed),
// days of the year, then BYSETPOS among the days picked.
//
// Which days a period holds depends only on its length and the weekday it begins on, so
// each of the few shapes of period is worked out once: a rule that picks nothing is known
// to after a look at every one of them.
class CalendarDays {
 public:
  struct Weekday {
    int position;  // 0: every one; 1, 2...: counted from the start; -1...: from the end
    std::chrono::weekday day;
  };
  struct Picks {
    bool yearly = false;
    std::vector<int> months;     // BYMONTH, or none
    std::vector<int> monthDays;  // BYMONTHDAY as written, or none
    std::vector<int> yearDays;   // BYYEARDAY as written, or none
    std::vector<Weekday> weekdays;
    std::vector<int> setPositions;
    unsigned startDay = 1, startMonth = 1;  // of DTSTART, for a rule that names no day
  };

  explicit CalendarDays(Picks picks) : picks_(std::move(picks)) {}

  // The days picked in the period beginning on `first` (the first of a month, or of a
  // year), in order, as days after `first`.
  const std::vector<int>& in(std::chrono::local_days first);

 private:
  std::vector<int> pick(std::chrono::local_days first) const;
  std::vector<std::chrono::local_days> daysOfMonth(std::chrono::year_month month) const;

  Picks picks_;
  std::map<std::pair<int, unsigned>, std::vector<int>> byShape_;  // (length, first weekday)
};

}  // namespace halvik::store
