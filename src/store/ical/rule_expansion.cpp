// SPDX-License-Identifier: MIT
#include "store/ical/rule_expansion.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>

#include "store/ical/rule_candidates.h"

namespace halvik::store {
namespace {

using namespace std::chrono;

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

bool narrows(const icalrecurrencetype& n) {
  return hasValues(n.by_month) || hasValues(n.by_month_day) || hasValues(n.by_year_day) || hasValues(n.by_day) ||
         hasValues(n.by_hour) || hasValues(n.by_minute) || hasValues(n.by_second);
}

int number(unsigned value) { return static_cast<int>(value); }

bool dayPasses(const icalrecurrencetype& narrowing, local_days date) {
  const year_month_day ymd(date);
  const int monthLength = number(static_cast<unsigned>(year_month_day_last(ymd.year() / ymd.month() / last).day()));
  const int dayOfYear = static_cast<int>((date - local_days(ymd.year() / January / 1)).count()) + 1;
  return listed(narrowing.by_month, number(static_cast<unsigned>(ymd.month()))) &&
         listedCountingBack(narrowing.by_month_day, number(static_cast<unsigned>(ymd.day())), monthLength) &&
         listedCountingBack(narrowing.by_year_day, dayOfYear, ymd.year().is_leap() ? 366 : 365) &&
         weekdayListed(narrowing.by_day, number(weekday(date).c_encoding()) + 1);
}

bool passes(const icalrecurrencetype& narrowing, local_seconds wall) {
  const local_days date = floor<days>(wall);
  const hh_mm_ss<seconds> clock(wall - date);
  return dayPasses(narrowing, date) && listed(narrowing.by_hour, static_cast<int>(clock.hours().count())) &&
         listed(narrowing.by_minute, static_cast<int>(clock.minutes().count())) &&
         listed(narrowing.by_second, static_cast<int>(clock.seconds().count()));
}

// The first wall time at or after `from` that passes the narrowing parts, or `limit` if
// none comes before it: month by month, day by day, then by the hour, minute and second.
local_seconds nextPassing(const icalrecurrencetype& narrowing, local_seconds from, local_seconds limit) {
  local_seconds at = from;
  while (at < limit) {
    const local_days date = floor<days>(at);
    const year_month_day ymd(date);
    if (!listed(narrowing.by_month, number(static_cast<unsigned>(ymd.month())))) {
      at = local_days((ymd.year() / ymd.month() + months(1)) / 1);
      continue;
    }
    if (!dayPasses(narrowing, date)) {
      at = date + days(1);
      continue;
    }
    const hh_mm_ss<seconds> clock(at - date);
    if (!listed(narrowing.by_hour, static_cast<int>(clock.hours().count()))) {
      at = date + clock.hours() + hours(1);
      continue;
    }
    if (!listed(narrowing.by_minute, static_cast<int>(clock.minutes().count()))) {
      at = date + clock.hours() + clock.minutes() + minutes(1);
      continue;
    }
    if (!listed(narrowing.by_second, static_cast<int>(clock.seconds().count()))) {
      at += seconds(1);
      continue;
    }
    return at;
  }
  return limit;
}

// The iterator's steps between two candidates: one, or the months or years it searched.
long stepsBetween(local_seconds from, local_seconds to, const icalrecurrencetype& rule) {
  if (rule.freq != ICAL_MONTHLY_RECURRENCE && rule.freq != ICAL_YEARLY_RECURRENCE) return 1;
  const year_month_day a(floor<days>(from)), b(floor<days>(to));
  const long months = (static_cast<int>(b.year()) - static_cast<int>(a.year())) * 12L +
                      (static_cast<long>(static_cast<unsigned>(b.month())) - static_cast<long>(static_cast<unsigned>(a.month())));
  long periods = 1;
  if (rule.freq == ICAL_MONTHLY_RECURRENCE) periods = months;
  if (rule.freq == ICAL_YEARLY_RECURRENCE) periods = months / 12;
  return std::max(1L, periods / std::max<long>(1, rule.interval));
}

// libical's iterator gives nothing after this.
constexpr local_seconds libraryEnd = local_days(year(2582) / December / 31) + hours(23) + minutes(59) + seconds(59);

local_seconds wallOf(const icaltimetype& t) {
  const local_days date(year_month_day(year(t.year), month(static_cast<unsigned>(t.month)),
                                       day(static_cast<unsigned>(t.day))));
  return date + hours(t.hour) + minutes(t.minute) + seconds(t.second);
}

// The candidates of a rule, from RuleCandidates where it covers the rule, else from
// libical's iterator. A rule that libical will not iterate over (one that can never match,
// and a few malformed ones) has none: only its start counts, as it always has.
class Candidates {
 public:
  Candidates(const icalrecurrencetype& rule, const icaltimetype& start)
      : arithmetic_(RuleCandidates::of(rule, start)),
        library_(arithmetic_ ? nullptr : icalrecur_iterator_new(rule, start), icalrecur_iterator_free) {}
  bool usable() const { return arithmetic_ ? !arithmetic_->refused() : library_ != nullptr; }
  std::optional<local_seconds> nextPeriodStart() const {
    return arithmetic_ ? arithmetic_->nextPeriodStart() : std::nullopt;
  }
  long long skipBefore(local_seconds wall, long long most) { return arithmetic_->skipBefore(wall, most); }
  std::optional<local_seconds> next(const ExpansionBudget& budget) {
    if (arithmetic_) return arithmetic_->next(std::max(0L, budget.left()));
    const icaltimetype t = icalrecur_iterator_next(library_.get());
    if (icaltime_is_null_time(t)) return std::nullopt;
    return wallOf(t);
  }
  bool spend(ExpansionBudget& budget, long steps) const {
    return arithmetic_ ? budget.spend(steps) : budget.spendInLibrary(steps);
  }
  // After next() gave none: pays for finding that there are no more candidates since
  // `previous`; false when that is past paying for (a rule that matches nothing more, or
  // more steps than the budget has left).
  bool spendToTheEnd(ExpansionBudget& budget, local_seconds previous, const icalrecurrencetype& rule) const {
    // Past the last year dates can be written in: past every window, and the end.
    if (arithmetic_) return arithmetic_->pastLastYear();
    // libical searched up to its last year: the rule ends there, having cost all the
    // periods searched.
    return budget.spendInLibrary(stepsBetween(previous, libraryEnd, rule));
  }

 private:
  std::optional<RuleCandidates> arithmetic_;
  std::unique_ptr<icalrecur_iterator, void (*)(icalrecur_iterator*)> library_;
};

// Where the expansion stops: past UNTIL, or at or after the window's end. Moments are only
// worked out for the candidates that the zone's offsets leave in doubt.
class Stop {
 public:
  Stop(const icaltimetype& until, WallMoments& moments, bridge::Moment to) : moments_(moments), to_(to) {
    if (icaltime_is_null_time(until)) return;
    // UNTIL is compared as it is written: a date by days, a UTC time as a moment, a
    // floating time by the clock.
    until_ = until.is_date ? Until::date : icaltime_is_utc(until) ? Until::moment : Until::wall;
    untilWall_ = wallOf(until);
  }

  // No candidate before this wall time can be at the stop.
  local_seconds earliest() const {
    const local_seconds end(floor<seconds>(to_).time_since_epoch());
    local_seconds first = end + moments_.leastOffset();
    switch (until_) {
      case Until::none:
        break;
      case Until::date:
        first = std::min(first, local_seconds(floor<days>(untilWall_) + days(1)));
        break;
      case Until::wall:
        first = std::min(first, untilWall_ + seconds(1));
        break;
      case Until::moment:
        first = std::min(first, untilWall_ + moments_.leastOffset());
        break;
    }
    return first;
  }

  bool reached(local_seconds wall) {
    switch (until_) {
      case Until::none:
        break;
      case Until::date:
        if (floor<days>(wall) > untilWall_) return true;
        break;
      case Until::wall:
        if (wall > untilWall_) return true;
        break;
      case Until::moment:
        if (after(wall, bridge::Moment(untilWall_.time_since_epoch()) + microseconds(1))) return true;
        break;
    }
    return after(wall, to_);
  }

 private:
  // Whether the moment of `wall` is at or after `moment`.
  bool after(local_seconds wall, bridge::Moment moment) {
    const sys_seconds asIfUtc(wall.time_since_epoch());
    if (asIfUtc - moments_.greatestOffset() >= moment) return true;
    if (asIfUtc - moments_.leastOffset() < moment) return false;
    return moments_.at(wall) >= moment;
  }

  enum class Until { none, date, wall, moment };
  WallMoments& moments_;
  bridge::Moment to_;
  Until until_ = Until::none;
  local_seconds untilWall_{};
};

}  // namespace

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

void expandRule(icalrecurrencetype rule, const StatedTime& start, WallMoments& moments, bridge::Moment to,
                ExpansionBudget& budget, StartSink& sink) {
  // Week numbers belong to yearly rules only.
  if (hasValues(rule.by_week_no) && rule.freq != ICAL_YEARLY_RECURRENCE) return;
  icalrecurrencetype narrowing;
  takeNarrowingParts(rule, narrowing);
  const bool narrowed = narrows(narrowing);
  const int count = rule.count;
  const icaltimetype until = rule.until;
  rule.count = 0;
  rule.until = icaltime_null_time();
  Candidates candidates(rule, start.time);
  if (!candidates.usable()) return;
  Stop stop(until, moments, to);
  long long kept = 0;
  local_seconds previous = wallOf(start.time);
  for (;;) {
    // Once the sink wants nothing more, a rule without narrowing parts passes over whole
    // periods at once up to where it may stop: a rule that steps by the second costs what
    // its wanted starts cost, not what its steps do.
    // With narrowing parts, only a rule without COUNT can: which candidates pass matters
    // then only to the sink.
    if (const auto period = candidates.nextPeriodStart();
        period && (!narrowed || count == 0) && !sink.wantsAnyFrom(*period)) {
      const long long skipped = candidates.skipBefore(stop.earliest(), count > 0 ? count - kept - 1 : budget.left() + 1L);
      if (!budget.spend(static_cast<long>(skipped))) break;
      kept += skipped;
    }
    const std::optional<local_seconds> next = candidates.next(budget);
    if (!next) {
      if (!candidates.spendToTheEnd(budget, previous, rule)) budget.spendAll();
      break;
    }
    if (!candidates.spend(budget, stepsBetween(previous, *next, rule))) break;
    previous = *next;
    if (stop.reached(*next)) break;
    if (narrowed && !passes(narrowing, *next)) {
      // Candidates that cannot pass are passed over up to the next that may: a daily rule
      // for February, started in March, has eleven months of them.
      if (const auto period = candidates.nextPeriodStart()) {
        const local_seconds until = stop.earliest();
        const long long skipped =
            candidates.skipBefore(std::min(nextPassing(narrowing, *period, until), until), budget.left() + 1L);
        if (!budget.spend(static_cast<long>(skipped))) break;
      }
      continue;
    }
    if (sink.wants(*next)) sink.add(*next, static_cast<long>(kept));
    if (++kept == count) break;
  }
}

}  // namespace halvik::store
