// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include <libical/ical.h>

#include "store/ical/calendar_days.h"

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
  // days of the year beside other days, BYSETPOS finer than monthly, a numbered weekday in
  // a weekly rule, values out of range, times of day listed for a date.
  static std::optional<RuleCandidates> of(const icalrecurrencetype& rule, const icaltimetype& start);

  // Whether the rule can never give a candidate (a monthly rule for the second Monday that
  // falls on the 31st): libical will not iterate over such a rule at all.
  bool refused() const { return refused_; }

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
  // The first day of the `index`th month or year after the first.
  std::chrono::local_days periodStart(long long index) const;
  // The candidates of the `index`th month or year after the first, in order.
  void fillCalendar(long long index);
  // Whether no period of a monthly or yearly rule holds a day: libical then refuses it.
  bool picksNothing();

  Unit unit_ = Unit::fixed;
  std::chrono::local_seconds start_;
  std::chrono::local_seconds end_;  // the first wall time past the last writable year
  int interval_ = 1;
  // Fixed periods: the first period's start and length, and where candidates lie in it.
  std::chrono::local_seconds anchor_;
  std::chrono::seconds period_{0};
  std::vector<std::chrono::seconds> slots_;  // calendar periods: the times of day
  std::chrono::seconds firstSlot_{0}, lastSlot_{0};
  // Calendar periods: the first period, and the days each picks.
  std::chrono::year_month firstMonth_;
  std::optional<CalendarDays> days_;
  long long repeatAfter_ = 0;  // after how many periods the rule repeats itself

  long long nextPeriod_ = 0;
  long long emptyPeriods_ = 0;
  bool pastLastYear_ = false;
  bool refused_ = false;
  std::vector<std::chrono::local_seconds> current_;  // calendar periods: the one being given
  std::size_t at_ = 0;  // the next slot, or the next of current_
};

}  // namespace halvik::store
