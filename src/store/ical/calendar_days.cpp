// SPDX-License-Identifier: MIT
#include "store/ical/calendar_days.h"

#include <algorithm>

namespace halvik::store {
namespace {

using namespace std::chrono;

// The `position`th `day` in [first, last] (0: every one).
void addWeekdays(local_days first, local_days last, weekday day, int position, std::vector<local_days>& out) {
  // Subtracting weekdays wraps around the week and gives 0 to 6 days, so this is the first match
  // on or after `first`. When the span begins on a Wednesday and Mondays are wanted, the step is 5
  // days. `lastOne` steps back from `last` in the same way.
  const local_days firstOne = first + (day - weekday(first));
  const local_days lastOne = last - (weekday(last) - day);
  if (position == 0) {
    for (local_days d = firstOne; d <= last; d += days(7)) out.push_back(d);
  } else if (position > 0) {
    // A fifth Friday in a month with four lands past `last` and adds nothing; it is not moved to
    // another week.
    const local_days d = firstOne + days(7 * (position - 1));
    if (d <= last) out.push_back(d);
  } else {
    const local_days d = lastOne - days(7 * (-position - 1));
    if (d >= first) out.push_back(d);
  }
}

// The days of `numbers` (counted from 1) that lie in a span of `length` days, counting
// negative ones from its end.
std::vector<int> resolved(const std::vector<int>& numbers, int length) {
  std::vector<int> out;
  for (int n : numbers) {
    // With a length of 31, -1 becomes 31 and is stored as offset 30. A 0 becomes 32 and is dropped
    // by the range check, as is a 31 in a shorter month.
    const int day = n > 0 ? n : length + 1 + n;
    if (day >= 1 && day <= length) out.push_back(day - 1);
  }
  return out;
}

// The positions BYSETPOS names in an ordered set, in order.
std::vector<local_days> atPositions(const std::vector<local_days>& set, const std::vector<int>& positions) {
  std::vector<std::size_t> picked;
  const long size = static_cast<long>(set.size());
  for (int p : positions) {
    const long index = p > 0 ? p - 1 : size + p;
    if (index >= 0 && index < size) picked.push_back(static_cast<std::size_t>(index));
  }
  // Positions may be listed out of order or name one day twice, as 1 and -1 do in a set of one, so
  // the indexes are ordered and made unique first.
  std::sort(picked.begin(), picked.end());
  picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
  std::vector<local_days> out;
  for (std::size_t i : picked) out.push_back(set[i]);
  return out;
}

}  // namespace

// The result is a reference into the map, which later insertions leave valid. `first` must begin a
// period, since both the length and the offsets are measured from it.
const std::vector<int>& CalendarDays::in(local_days first) {
  const local_days end = picks_.yearly ? local_days((year_month_day(first).year() + years(1)) / January / 1)
                                       : local_days((year_month_day(first).year() / year_month_day(first).month() + months(1)) / 1);
  const std::pair<int, unsigned> shape{static_cast<int>((end - first).count()), weekday(first).c_encoding()};
  auto found = byShape_.find(shape);
  if (found == byShape_.end()) found = byShape_.emplace(shape, pick(first)).first;
  return found->second;
}

std::vector<local_days> CalendarDays::daysOfMonth(year_month month) const {
  const local_days first(month / 1), last(month / std::chrono::last);
  std::vector<local_days> byWeekday;
  for (const Weekday& w : picks_.weekdays) addWeekdays(first, last, w.day, w.position, byWeekday);
  std::vector<local_days> out;
  if (!picks_.monthDays.empty()) {
    // When weekdays are listed too, a date must satisfy both lists: day 13 with every Friday
    // leaves only a Friday the 13th. The order here follows the lists, and `pick` sorts it.
    for (int d : resolved(picks_.monthDays, static_cast<int>((last - first).count()) + 1)) {
      const local_days date = first + days(d);
      if (picks_.weekdays.empty() || std::find(byWeekday.begin(), byWeekday.end(), date) != byWeekday.end()) {
        out.push_back(date);
      }
    }
  } else if (!picks_.weekdays.empty()) {
    out = std::move(byWeekday);
  } else if (first + days(picks_.startDay - 1) <= last) {
    out.push_back(first + days(picks_.startDay - 1));
  }
  return out;
}

std::vector<int> CalendarDays::pick(local_days first) const {
  const year_month_day start(first);
  std::vector<local_days> dates;
  if (!picks_.yearly) {
    dates = daysOfMonth(start.year() / start.month());
  } else if (!picks_.yearDays.empty()) {
    const int length = start.year().is_leap() ? 366 : 365;
    for (int d : resolved(picks_.yearDays, length)) dates.push_back(first + days(d));
  } else if (!picks_.months.empty()) {
    for (int m : picks_.months) {
      const std::vector<local_days> inMonth = daysOfMonth(start.year() / month(static_cast<unsigned>(m)));
      dates.insert(dates.end(), inMonth.begin(), inMonth.end());
    }
  } else if (picks_.monthDays.empty() && !picks_.weekdays.empty()) {
    // Weekdays of a yearly rule without months are counted through the whole year.
    const local_days last(start.year() / December / 31);
    for (const Weekday& w : picks_.weekdays) addWeekdays(first, last, w.day, w.position, dates);
  } else {
    dates = daysOfMonth(start.year() / month(picks_.startMonth));
  }
  // Dates arrive grouped by weekday or by listed month. Set positions count through the whole
  // period in date order, so sorting and removing duplicates has to come before them.
  std::sort(dates.begin(), dates.end());
  dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
  if (!picks_.setPositions.empty()) dates = atPositions(dates, picks_.setPositions);
  std::vector<int> offsets;
  for (const local_days d : dates) offsets.push_back(static_cast<int>((d - first).count()));
  return offsets;
}

}  // namespace halvik::store
