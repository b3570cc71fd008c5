// SPDX-License-Identifier: MIT
#include "store/ical/rule_candidates.h"

#include <algorithm>
#include <iterator>
#include <numeric>

namespace halvik::store {
namespace {

using namespace std::chrono;

template <std::size_t N>
std::vector<int> valuesOf(const short (&values)[N]) {
  std::vector<int> out;
  for (std::size_t i = 0; i < N && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) out.push_back(values[i]);
  return out;
}

bool hasRepeats(std::vector<int> values) {
  std::sort(values.begin(), values.end());
  return std::adjacent_find(values.begin(), values.end()) != values.end();
}

bool allWithin(const std::vector<int>& values, int low, int high) {
  return std::all_of(values.begin(), values.end(), [&](int v) { return v >= low && v <= high; });
}

// Days of the month counted from its end (-1 the last) as well as from its start.
bool monthDaysValid(const std::vector<int>& days) {
  return std::all_of(days.begin(), days.end(), [](int d) { return d != 0 && d >= -31 && d <= 31; });
}

std::vector<int> sortedUnique(std::vector<int> values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

// libical numbers weekdays from Sunday, 1, as the C library does from 0.
weekday weekdayOf(int icalWeekday) { return weekday(static_cast<unsigned>(icalWeekday - 1)); }

// The times of day a rule lists, each part defaulting to the start's own, in the order
// libical gives them: lists as written (it does not sort them), seconds turning fastest.
std::vector<seconds> timesOfDay(const icalrecurrencetype& rule, const icaltimetype& start) {
  const auto listOr = [](std::vector<int> values, int fallback) {
    return values.empty() ? std::vector<int>{fallback} : values;
  };
  std::vector<seconds> times;
  for (int h : listOr(valuesOf(rule.by_hour), start.hour)) {
    for (int m : listOr(valuesOf(rule.by_minute), start.minute)) {
      for (int s : listOr(valuesOf(rule.by_second), start.second)) times.push_back(hours(h) + minutes(m) + seconds(s));
    }
  }
  return times;
}

local_seconds wallOf(const icaltimetype& t) {
  const local_days date(year_month_day(year(t.year), month(static_cast<unsigned>(t.month)),
                                       day(static_cast<unsigned>(t.day))));
  return date + hours(t.hour) + minutes(t.minute) + seconds(t.second);
}

constexpr int lastWritableYear = 9999;

}  // namespace

std::optional<RuleCandidates> RuleCandidates::of(const icalrecurrencetype& rule, const icaltimetype& start) {
  const icalrecurrencetype_frequency f = rule.freq;
  const bool finerThanDay = f == ICAL_SECONDLY_RECURRENCE || f == ICAL_MINUTELY_RECURRENCE || f == ICAL_HOURLY_RECURRENCE;
  const bool calendar = f == ICAL_MONTHLY_RECURRENCE || f == ICAL_YEARLY_RECURRENCE;
  if (!finerThanDay && !calendar && f != ICAL_DAILY_RECURRENCE && f != ICAL_WEEKLY_RECURRENCE) return std::nullopt;
  if (rule.rscale != nullptr || rule.interval < 1 || !icaltime_is_valid_time(start)) return std::nullopt;
  const std::vector<int> secondsList = valuesOf(rule.by_second), minutesList = valuesOf(rule.by_minute),
                         hoursList = valuesOf(rule.by_hour), monthDays = valuesOf(rule.by_month_day),
                         monthsList = valuesOf(rule.by_month), setPositions = valuesOf(rule.by_set_pos);
  const std::vector<int> dayCodes = valuesOf(rule.by_day);
  const std::vector<int> yearDays = valuesOf(rule.by_year_day);
  if (!valuesOf(rule.by_week_no).empty()) return std::nullopt;
  // Days of the year, alone in a yearly rule; libical refuses them beside other days.
  if (!yearDays.empty() && (f != ICAL_YEARLY_RECURRENCE || !monthDays.empty() || !monthsList.empty() ||
                            !dayCodes.empty() || !allWithin(yearDays, -366, 366) ||
                            std::count(yearDays.begin(), yearDays.end(), 0) > 0)) {
    return std::nullopt;
  }
  if (!allWithin(secondsList, 0, 59) || !allWithin(minutesList, 0, 59) || !allWithin(hoursList, 0, 23) ||
      !allWithin(monthsList, 1, 12) || !monthDaysValid(monthDays)) {
    return std::nullopt;
  }
  // libical gives a time listed twice twice, as the lists below keep them; other lists
  // with a value twice are left to it.
  for (const auto* list : {&monthDays, &monthsList, &setPositions, &dayCodes, &yearDays}) {
    if (hasRepeats(*list)) return std::nullopt;
  }
  const bool listsTimes = !secondsList.empty() || !minutesList.empty() || !hoursList.empty();
  if (start.is_date && (finerThanDay || listsTimes)) return std::nullopt;
  // What the expansion leaves in a rule of each frequency; anything else is not ours.
  if (!calendar && (!monthDays.empty() || !monthsList.empty() || !setPositions.empty())) return std::nullopt;
  if (f == ICAL_MONTHLY_RECURRENCE && !monthsList.empty()) return std::nullopt;
  if ((finerThanDay || f == ICAL_DAILY_RECURRENCE) && !dayCodes.empty()) return std::nullopt;
  if (f == ICAL_SECONDLY_RECURRENCE && listsTimes) return std::nullopt;
  if (f == ICAL_MINUTELY_RECURRENCE && (!minutesList.empty() || !hoursList.empty())) return std::nullopt;
  if (f == ICAL_HOURLY_RECURRENCE && !hoursList.empty()) return std::nullopt;
  if (!allWithin(setPositions, -366, 366) || std::count(setPositions.begin(), setPositions.end(), 0) > 0) return std::nullopt;

  RuleCandidates c;
  std::vector<CalendarDays::Weekday> weekdays;
  c.start_ = wallOf(start);
  c.end_ = local_days(year(lastWritableYear + 1) / January / 1);
  c.interval_ = rule.interval;
  for (int code : dayCodes) {
    const int position = icalrecurrencetype_day_position(static_cast<short>(code));
    const int day = static_cast<int>(icalrecurrencetype_day_day_of_week(static_cast<short>(code)));
    if (day < 1 || day > 7) return std::nullopt;
    if (f == ICAL_WEEKLY_RECURRENCE && position != 0) return std::nullopt;
    if (position < -53 || position > 53) return std::nullopt;
    weekdays.push_back({position, weekdayOf(day)});
  }
  const local_days startDate = floor<days>(c.start_);
  if (calendar) {
    // A numbered weekday beside days of the month, in a year without months: libical's
    // reading of that is its own.
    const bool numbered = std::any_of(weekdays.begin(), weekdays.end(), [](const CalendarDays::Weekday& w) { return w.position != 0; });
    if (f == ICAL_YEARLY_RECURRENCE && monthsList.empty() && !monthDays.empty() && numbered) return std::nullopt;
    if (f == ICAL_MONTHLY_RECURRENCE && std::any_of(weekdays.begin(), weekdays.end(),
                                                    [](const CalendarDays::Weekday& w) { return w.position < -5 || w.position > 5; })) {
      return std::nullopt;
    }
    // BYSETPOS counts a day that two values name (-14 and 18 in a long month, MO and 2MO)
    // twice in libical; such rules are left to it.
    if (!setPositions.empty()) {
      const auto bothSigns = [](const std::vector<int>& days) {
        return std::any_of(days.begin(), days.end(), [](int d) { return d < 0; }) &&
               std::any_of(days.begin(), days.end(), [](int d) { return d > 0; });
      };
      std::vector<int> days;
      for (const CalendarDays::Weekday& w : weekdays) days.push_back(static_cast<int>(w.day.c_encoding()));
      if (bothSigns(monthDays) || bothSigns(yearDays) || hasRepeats(days)) return std::nullopt;
    }
    c.unit_ = f == ICAL_MONTHLY_RECURRENCE ? Unit::month : Unit::year;
    const year_month_day date(startDate);
    c.firstMonth_ = f == ICAL_MONTHLY_RECURRENCE ? date.year() / date.month() : date.year() / January;
    c.days_.emplace(CalendarDays::Picks{f == ICAL_YEARLY_RECURRENCE, sortedUnique(monthsList), monthDays, yearDays,
                                        weekdays, setPositions, static_cast<unsigned>(date.day()),
                                        static_cast<unsigned>(date.month())});
    c.slots_ = start.is_date ? std::vector<seconds>{seconds(0)} : timesOfDay(rule, start);
    // Weekdays, month lengths and leap years repeat every 400 years, and so does a rule
    // once its interval has come round too.
    const long long cycle = f == ICAL_MONTHLY_RECURRENCE ? 4800 : 400;
    c.repeatAfter_ = cycle / std::gcd(cycle, static_cast<long long>(rule.interval));
    c.refused_ = c.picksNothing();
    return c;
  }
  c.unit_ = Unit::fixed;
  switch (f) {
    case ICAL_SECONDLY_RECURRENCE:
      c.anchor_ = c.start_;
      c.period_ = seconds(rule.interval);
      c.slots_ = {seconds(0)};
      break;
    case ICAL_MINUTELY_RECURRENCE:
      c.anchor_ = floor<minutes>(c.start_);
      c.period_ = minutes(rule.interval);
      for (int s : secondsList.empty() ? std::vector<int>{start.second} : secondsList) {
        c.slots_.push_back(seconds(s));
      }
      break;
    case ICAL_HOURLY_RECURRENCE: {
      c.anchor_ = floor<hours>(c.start_);
      c.period_ = hours(rule.interval);
      for (const seconds time : timesOfDay(rule, start)) c.slots_.push_back(time - floor<hours>(time));
      break;
    }
    case ICAL_DAILY_RECURRENCE:
      c.anchor_ = local_seconds(startDate);
      c.period_ = days(rule.interval);
      c.slots_ = start.is_date ? std::vector<seconds>{seconds(0)} : timesOfDay(rule, start);
      break;
    default: {  // weekly: from the start of the week (WKST) that holds the start
      const weekday weekStart = weekdayOf(rule.week_start == ICAL_NO_WEEKDAY ? ICAL_MONDAY_WEEKDAY : rule.week_start);
      const local_days firstDay = startDate - (weekday(startDate) - weekStart);
      c.anchor_ = local_seconds(firstDay);
      c.period_ = weeks(rule.interval);
      std::vector<int> offsets;  // days into the week, in order: libical sorts them
      for (const CalendarDays::Weekday& w : weekdays) offsets.push_back(static_cast<int>((w.day - weekStart).count()));
      if (offsets.empty()) offsets.push_back(static_cast<int>((weekday(startDate) - weekStart).count()));
      offsets = sortedUnique(offsets);
      // Over several weeks libical places some weekdays in the week before or after, its
      // weeks then running from another day than WKST; only the week layouts where it
      // keeps to WKST are taken on.
      const bool onlySunday = offsets.size() == 1 && weekStart + days(offsets[0]) == Sunday;
      if (rule.interval > 1 && weekStart != Sunday && !(weekStart == Monday && !onlySunday)) return std::nullopt;
      const std::vector<seconds> times = start.is_date ? std::vector<seconds>{seconds(0)} : timesOfDay(rule, start);
      for (int offset : offsets) {
        for (const seconds time : times) c.slots_.push_back(days(offset) + time);
      }
      break;
    }
  }
  c.firstSlot_ = *std::min_element(c.slots_.begin(), c.slots_.end());
  c.lastSlot_ = *std::max_element(c.slots_.begin(), c.slots_.end());
  return c;
}

std::optional<local_seconds> RuleCandidates::next(long periods) {
  if (unit_ == Unit::fixed) {
    // Worked out in place: a rule that steps by the second takes a hundred thousand.
    for (;;) {
      const local_seconds t = anchor_ + period_ * nextPeriod_ + slots_[at_];
      if (++at_ == slots_.size()) {
        at_ = 0;
        ++nextPeriod_;
      }
      if (t >= end_) {
        pastLastYear_ = true;
        return std::nullopt;
      }
      // The first period may begin before the start; the iterator gives nothing before it.
      if (t >= start_) return t;
    }
  }
  while (at_ == current_.size()) {
    if (periods-- <= 0 || emptyPeriods_ > repeatAfter_) return std::nullopt;
    current_.clear();
    at_ = 0;
    const long long index = nextPeriod_++;
    fillCalendar(index);
    if (index == 0) std::erase_if(current_, [&](local_seconds t) { return t < start_; });
    if (!current_.empty() && current_.back() >= end_) {
      current_.clear();
      pastLastYear_ = true;
      return std::nullopt;
    }
    emptyPeriods_ = current_.empty() ? emptyPeriods_ + 1 : 0;
  }
  return current_[at_++];
}

std::optional<local_seconds> RuleCandidates::nextPeriodStart() const {
  if (unit_ != Unit::fixed || at_ != 0 || nextPeriod_ == 0) return std::nullopt;
  return anchor_ + period_ * nextPeriod_ + firstSlot_;
}

long long RuleCandidates::skipBefore(local_seconds wall, long long most) {
  if (!nextPeriodStart()) return 0;
  // Each period's candidates lie within it, so whole periods can be counted at once.
  const local_seconds firstLast = anchor_ + period_ * nextPeriod_ + lastSlot_;
  if (firstLast >= wall) return 0;
  const long long perPeriod = static_cast<long long>(slots_.size());
  const long long periods = std::min<long long>((wall - firstLast - seconds(1)) / period_ + 1, most / perPeriod);
  nextPeriod_ += periods;
  return periods * perPeriod;
}

local_days RuleCandidates::periodStart(long long index) const {
  if (unit_ == Unit::month) return local_days((firstMonth_ + months(index * interval_)) / 1);
  return local_days((firstMonth_.year() + years(index * interval_)) / January / 1);
}

bool RuleCandidates::picksNothing() {
  for (long long index = 0; index < repeatAfter_; ++index) {
    if (!days_->in(periodStart(index)).empty()) return false;
  }
  return true;
}

void RuleCandidates::fillCalendar(long long index) {
  const local_days first = periodStart(index);
  if (first >= end_) {
    // Past every window; a candidate there ends the search (see next()).
    current_.push_back(local_seconds(first));
    return;
  }
  for (const int day : days_->in(first)) {
    for (const seconds time : slots_) current_.push_back(local_seconds(first + days(day)) + time);
  }
}

}  // namespace halvik::store
