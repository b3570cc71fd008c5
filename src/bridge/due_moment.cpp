// SPDX-License-Identifier: MIT
#include "bridge/due_moment.h"

#include "bridge/wall_time.h"


namespace halvik::bridge {
namespace {

using namespace std::chrono;

// Far enough for any real due date, near enough that no arithmetic below overflows.
constexpr long long maxMagnitude = 1'000'000;

// Wall-clock date and time after carrying, with no time zone yet: hour is 0 to 23, minute 0 to 59.
// Both public functions work from it, so the moment and the normalised components agree on every
// carry.
struct Civil {
  year_month_day date;
  long long hour = 0, minute = 0;
};

std::optional<Civil> normalised(const DueComponents& c) {
  if (!c.year || !c.month || !c.day) return std::nullopt;
  for (const auto& field : {c.year, c.month, c.day, c.hour, c.minute}) {
    if (field && (*field > maxMagnitude || *field < -maxMagnitude)) return std::nullopt;
  }
  // Months and days past their range carry into the next unit, as calendar arithmetic does.
  long long months = *c.year * 12 + (*c.month - 1);
  // Division rounded down, so that the month left over is 0 to 11 for negative totals too. Month 0
  // of year 0 is total -1: y becomes -1 and 11 is left, which is December.
  const long long y = months >= 0 ? months / 12 : (months - 11) / 12;
  months -= y * 12;
  // Checked before `year` is built from it, since that type holds only a 16-bit range.
  if (y < -30000 || y > 30000) return std::nullopt;
  const sys_days first = sys_days(year_month_day{year(static_cast<int>(y)),
                                                 month(static_cast<unsigned>(months + 1)), day(1)});
  // Day, hour and minute all count from the first of the month, so day 40 of January adds 39 days
  // and lands on 9 February.
  const long long totalMinutes = (*c.day - 1) * 1440 + c.hour.value_or(0) * 60 + c.minute.value_or(0);
  const sys_time<minutes> at = first + minutes(totalMinutes);
  // Rounds down, before 1970 as well, so `rest` stays within 0 to 1439 minutes.
  const sys_days date = floor<days>(at);
  // Carried days can take the date past the limit that the year alone still met.
  if (year_month_day(date).year() < year(-30000) || year_month_day(date).year() > year(30000)) {
    return std::nullopt;
  }
  const auto rest = (at - date).count();
  return Civil{year_month_day(date), rest / 60, rest % 60};
}

std::optional<Moment> inLocalZone(const Civil& civil) {
  return momentOfLocalWallTime(local_days(civil.date) + hours(civil.hour) + minutes(civil.minute));
}

std::optional<Moment> inNamedZone(const Civil& civil, const std::string& name, const TimeZones& zones) {
  const WallClock time{static_cast<int>(civil.date.year()), static_cast<unsigned>(civil.date.month()),
                       static_cast<unsigned>(civil.date.day()), static_cast<int>(civil.hour),
                       static_cast<int>(civil.minute)};
  return zones.momentAt(name, time);
}

}  // namespace

std::optional<Moment> momentFromComponents(const DueComponents& components, const TimeZones& zones) {
  const std::optional<Civil> civil = normalised(components);
  if (!civil) return std::nullopt;
  if (components.timeZone) {
    if (auto moment = inNamedZone(*civil, *components.timeZone, zones)) return moment;
  }
  return inLocalZone(*civil);
}

std::optional<DueComponents> normalisedComponents(const DueComponents& components) {
  const std::optional<Civil> civil = normalised(components);
  if (!civil) return std::nullopt;
  DueComponents result = components;
  result.year = static_cast<int>(civil->date.year());
  result.month = static_cast<unsigned>(civil->date.month());
  result.day = static_cast<unsigned>(civil->date.day());
  // A date without a time stays one, since dueWords takes a present hour as a time of day. A
  // minute alone sets both fields: 90 becomes hour 1, minute 30.
  if (components.hour || components.minute) {
    result.hour = civil->hour;
    result.minute = civil->minute;
  }
  return result;
}

}  // namespace halvik::bridge
