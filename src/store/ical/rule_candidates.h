// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include <libical/ical.h>

namespace halvik::store {

// The candidates that libical's iterator gives for a recurrence rule, in the same order,
// worked out by calendar arithmetic instead.
//
// The iterator builds every candidate through a calendar of ICU's, some 6 microseconds
// each, and searches a rule that matches rarely or never candidate by candidate until the
// year 2582, up to a second and a half in one call; this costs tens of nanoseconds a
// candidate, skips an empty month in one step, and goes on past 2582. It covers the rules
// that calendars write: every frequency with the lists that expand it at fixed places in
// each period (BYSECOND, BYMINUTE, BYHOUR, weekdays of a week), and monthly and yearly
// rules with months, days of the month, weekdays (first Monday, last Friday) and BYSETPOS.
// The others are left to libical (see of()).
//
// A rule here is one that the expansion hands over: the parts that only narrow candidates
// at its frequency are taken out first (see expandRule), as are COUNT and UNTIL.
class RuleCandidates {
 public:
  // None for a rule this does not reproduce exactly: another calendar scale, week numbers,
  // days of the year in a yearly rule, BYSETPOS finer than monthly, a numbered weekday in
  // a weekly rule, values out of range, times of day listed for a date.
  static std::optional<RuleCandidates> of(const icalrecurrencetype& rule, const icaltimetype& start);

  // The next candidate's wall-clock time (midnight for a date), searching at most
  // `periods` more periods of the rule (months or years; one period finer than that always
  // holds a candidate); none when they hold none, when the rule can match nothing more (it
  // found none in the 400 years after which the calendar repeats itself), or when it would
  // lie past the year 9999.
  std::optional<std::chrono::local_seconds> next(long periods);
  // Whether the last next() gave none because the candidates reached past the year 9999,
  // past any window.
  bool pastLastYear() const { return pastLastYear_; }

  // For rules whose periods have a fixed length (daily, weekly and finer), between two
  // periods: the earliest candidate the next period can give; none otherwise.
  std::optional<std::chrono::local_seconds> nextPeriodStart() const;
  // Passes over the whole periods, from the next, whose candidates all lie before `wall`,
  // but no more candidates than `most`; how many it passed over.
  long long skipBefore(std::chrono::local_seconds wall, long long most);

 private:
  enum class Unit { fixed, month, year };
  RuleCandidates() = default;
  // The candidates of the `index`th month or year after the first, in order.
  void fillCalendar(long long index);
  std::vector<std::chrono::local_days> daysOfMonth(std::chrono::year_month month) const;
  std::vector<std::chrono::local_days> daysOfPeriod(std::chrono::year_month first) const;

  Unit unit_ = Unit::fixed;
  std::chrono::local_seconds start_;
  int interval_ = 1;
  // Fixed periods: the first period's start and length, and where candidates lie in it.
  std::chrono::local_seconds anchor_;
  std::chrono::seconds period_{0};
  std::vector<std::chrono::seconds> slots_;  // calendar periods: the times of day
  std::chrono::seconds firstSlot_{0}, lastSlot_{0};
  // Calendar periods: the first period, and what picks its days.
  std::chrono::year_month firstMonth_;
  std::vector<int> months_;     // BYMONTH, or empty
  std::vector<int> monthDays_;  // BYMONTHDAY as written, or empty
  struct Weekday {
    int position;  // 0: every one; 1, 2...: counted from the start; -1...: from the end
    std::chrono::weekday day;
  };
  std::vector<Weekday> weekdays_;  // BYDAY, or empty
  std::vector<int> setPositions_;  // BYSETPOS, or empty
  unsigned startDay_ = 1;
  unsigned startMonth_ = 1;

  std::chrono::local_seconds end_;  // the first wall time past the last writable year
  long long nextPeriod_ = 0;
  long long repeatAfter_ = 0;  // calendar periods: after how many the rule repeats itself
  long long emptyPeriods_ = 0;
  bool pastLastYear_ = false;
  std::vector<std::chrono::local_seconds> current_;  // calendar periods: the one being given
  std::size_t at_ = 0;  // the next slot, or the next of current_
};

}  // namespace halvik::store
