// SPDX-License-Identifier: MIT
#include "store/ical/item_limits.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "store/ical/unfolded_start.h"

namespace halvik::store {
namespace {

template <std::size_t N>
int valueCount(const short (&values)[N]) {
  int count = 0;
  while (count < static_cast<int>(N) && values[count] != ICAL_RECURRENCE_ARRAY_MAX) ++count;
  return count;
}

// At most: each listed day of the month, else each listed weekday, which falls once a month
// when it has a position (-1SU, the last Sunday) and up to five times when it has none.
long changesPerMonth(const icalrecurrencetype& rule) {
  if (valueCount(rule.by_month_day) > 0) return valueCount(rule.by_month_day);
  long changes = 0;
  for (int i = 0; i < valueCount(rule.by_day); ++i) {
    changes += icalrecurrencetype_day_position(rule.by_day[i]) != 0 ? 1 : 5;
  }
  return std::max(1L, changes);
}

// The parser expands zone rules up to this year.
constexpr int lastExpandedYear = 2582;

// Changes an observance's rule gives up to the last expanded year; none for a rule that
// real zones never use (anything but yearly, or with parts finer than a day).
std::optional<long> ruleChanges(const icalrecurrencetype& rule, int startYear) {
  if (rule.freq != ICAL_YEARLY_RECURRENCE || valueCount(rule.by_hour) || valueCount(rule.by_minute) ||
      valueCount(rule.by_second) || valueCount(rule.by_year_day) || valueCount(rule.by_week_no) ||
      valueCount(rule.by_set_pos)) {
    return std::nullopt;
  }
  // Listed days without listed months fall in every month.
  const bool listsDays = valueCount(rule.by_month_day) > 0 || valueCount(rule.by_day) > 0;
  const int months = valueCount(rule.by_month) > 0 ? valueCount(rule.by_month) : listsDays ? 12 : 1;
  const long perYear = months * changesPerMonth(rule);
  int endYear = lastExpandedYear;
  if (!icaltime_is_null_time(rule.until)) endYear = std::min(endYear, rule.until.year);
  const long years = std::max(0, endYear - startYear + 1) / std::max<int>(1, rule.interval) + 1;
  return rule.count > 0 ? std::min<long>(perYear * years, rule.count) : perYear * years;
}

}  // namespace

bool textWithinLimits(std::string_view text, const ItemLimits& limits) {
  if (text.size() > limits.maxFileBytes) return false;
  int depth = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    if (end - at > limits.maxLineBytes) return false;
    if (text[at] != ' ' && text[at] != '\t') {
      char chars[6];
      const std::string_view start(chars, unfoldedStart(text, at, chars, sizeof chars));
      if (start.starts_with("BEGIN:") && ++depth > limits.maxNesting) return false;
      if (start.starts_with("END:")) depth = std::max(depth - 1, 0);
    }
    at = end + 1;
  }
  return true;
}

bool zonesWithinLimits(icalcomponent* calendar, const ItemLimits& limits) {
  long changes = 0;
  for (icalcomponent* zone = icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT);
       zone != nullptr; zone = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT)) {
    for (icalcomponent* observance = icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT);
         observance != nullptr; observance = icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
      ++changes;
      icalproperty* start = icalcomponent_get_first_property(observance, ICAL_DTSTART_PROPERTY);
      const int startYear = start != nullptr ? icalproperty_get_dtstart(start).year : 1;
      for (icalproperty* p = icalcomponent_get_first_property(observance, ICAL_ANY_PROPERTY); p != nullptr;
           p = icalcomponent_get_next_property(observance, ICAL_ANY_PROPERTY)) {
        if (icalproperty_isa(p) == ICAL_RDATE_PROPERTY) ++changes;
        if (icalproperty_isa(p) != ICAL_RRULE_PROPERTY) continue;
        const auto ruled = ruleChanges(icalproperty_get_rrule(p), startYear);
        if (!ruled) return false;
        changes += *ruled;
      }
      if (changes > limits.maxZoneChanges) return false;
    }
  }
  return true;
}

}  // namespace halvik::store
