// SPDX-License-Identifier: MIT
#include "store/ical/rule_expansion.h"

#include <algorithm>
#include <iterator>

namespace halvik::store {
namespace {

template <std::size_t N>
bool hasValues(const short (&values)[N]) {
  return values[0] != ICAL_RECURRENCE_ARRAY_MAX;
}

template <std::size_t N>
bool listed(const short (&values)[N], int value) {
  for (std::size_t i = 0; i < N && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
    if (values[i] == value) return true;
  }
  return !hasValues(values);
}

template <std::size_t N>
void clear(short (&values)[N]) {
  std::fill(std::begin(values), std::end(values), static_cast<short>(ICAL_RECURRENCE_ARRAY_MAX));
}

// A day counted from the end (-1 the last) as counted from the start.
int fromStart(int value, int length) { return value < 0 ? length + 1 + value : value; }

template <std::size_t N>
bool listedCountingBack(const short (&values)[N], int value, int length) {
  for (std::size_t i = 0; i < N && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
    if (fromStart(values[i], length) == value) return true;
  }
  return !hasValues(values);
}

// Only a plain weekday can narrow a daily or finer rule; "2MO" there matches nothing.
bool weekdayListed(const short (&days)[ICAL_BY_DAY_SIZE], int weekday) {
  for (std::size_t i = 0; i < ICAL_BY_DAY_SIZE && days[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
    if (icalrecurrencetype_day_position(days[i]) == 0 &&
        static_cast<int>(icalrecurrencetype_day_day_of_week(days[i])) == weekday) {
      return true;
    }
  }
  return !hasValues(days);
}

// Moves the parts that only narrow candidates at the rule's frequency from `rule` into
// `narrowing`. Finer frequencies have more of them; a yearly rule has none.
void takeNarrowingParts(icalrecurrencetype& rule, icalrecurrencetype& narrowing) {
  icalrecurrencetype_clear(&narrowing);
  const auto move = [](auto& from, auto& to) {
    std::copy(std::begin(from), std::end(from), std::begin(to));
    clear(from);
  };
  const icalrecurrencetype_frequency f = rule.freq;
  if (f == ICAL_YEARLY_RECURRENCE) return;
  move(rule.by_month, narrowing.by_month);
  move(rule.by_year_day, narrowing.by_year_day);
  if (f == ICAL_MONTHLY_RECURRENCE) return;
  move(rule.by_month_day, narrowing.by_month_day);
  if (f == ICAL_WEEKLY_RECURRENCE) return;
  move(rule.by_day, narrowing.by_day);
  if (f == ICAL_DAILY_RECURRENCE) return;
  move(rule.by_hour, narrowing.by_hour);
  if (f == ICAL_HOURLY_RECURRENCE) return;
  move(rule.by_minute, narrowing.by_minute);
  if (f == ICAL_MINUTELY_RECURRENCE) return;
  move(rule.by_second, narrowing.by_second);
}

bool passes(const icalrecurrencetype& narrowing, const icaltimetype& t) {
  return listed(narrowing.by_month, t.month) &&
         listedCountingBack(narrowing.by_month_day, t.day, icaltime_days_in_month(t.month, t.year)) &&
         listedCountingBack(narrowing.by_year_day, icaltime_day_of_year(t), icaltime_days_in_year(t.year)) &&
         weekdayListed(narrowing.by_day, icaltime_day_of_week(t)) && listed(narrowing.by_hour, t.hour) &&
         listed(narrowing.by_minute, t.minute) && listed(narrowing.by_second, t.second);
}

// Whether `instance` lies past the rule's UNTIL, compared as the UNTIL is written: a date
// by days, a UTC time as a moment, a floating time by the clock.
bool pastUntil(const icaltimetype& until, const StatedTime& instance) {
  if (icaltime_is_null_time(until)) return false;
  if (until.is_date) return icaltime_compare_date_only(instance.time, until) > 0;
  if (icaltime_is_utc(until)) {
    StatedTime end;
    end.time = until;
    end.time.zone = nullptr;
    end.kind = StatedTime::Kind::utc;
    return toMoment(instance) > toMoment(end);
  }
  icaltimetype wall = until;
  wall.zone = nullptr;
  return icaltime_compare(instance.time, wall) > 0;
}

// The iterator's steps between two candidates: one, or the months or years it searched.
long stepsBetween(const icaltimetype& from, const icaltimetype& to, const icalrecurrencetype& rule) {
  const long months = (to.year - from.year) * 12L + (to.month - from.month);
  long periods = 1;
  if (rule.freq == ICAL_MONTHLY_RECURRENCE) periods = months;
  if (rule.freq == ICAL_YEARLY_RECURRENCE) periods = months / 12;
  return std::max(1L, periods / std::max<long>(1, rule.interval));
}

}  // namespace

void expandRule(icalrecurrencetype rule, const StatedTime& start, bridge::Moment to,
                ExpansionBudget& budget, std::vector<StatedTime>& starts) {
  // Week numbers belong to yearly rules only.
  if (hasValues(rule.by_week_no) && rule.freq != ICAL_YEARLY_RECURRENCE) return;
  icalrecurrencetype narrowing;
  takeNarrowingParts(rule, narrowing);
  const int count = rule.count;
  const icaltimetype until = rule.until;
  rule.count = 0;
  rule.until = icaltime_null_time();
  icalrecur_iterator* it = icalrecur_iterator_new(rule, start.time);
  if (it == nullptr) return;
  int kept = 0;
  icaltimetype previous = start.time;
  for (;;) {
    const icaltimetype next = icalrecur_iterator_next(it);
    // Without COUNT or UNTIL the iterator ends only after searching to its last year.
    if (icaltime_is_null_time(next)) {
      budget.spendAll();
      break;
    }
    if (!budget.spend(stepsBetween(previous, next, rule))) break;
    previous = next;
    const StatedTime instance = withTime(start, next);
    if (pastUntil(until, instance) || toMoment(instance) >= to) break;
    if (!passes(narrowing, next)) continue;
    starts.push_back(instance);
    if (count > 0 && ++kept == count) break;
  }
  icalrecur_iterator_free(it);
}

}  // namespace halvik::store
