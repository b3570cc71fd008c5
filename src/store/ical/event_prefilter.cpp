// SPDX-License-Identifier: MIT
#include "store/ical/event_prefilter.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <optional>
#include <string>

namespace halvik::store {
namespace {

using namespace std::chrono;

// YYYYMMDD as a number.
long dateNumber(bridge::Moment moment) {
  const year_month_day day(floor<days>(moment));
  return static_cast<int>(day.year()) * 10000L + static_cast<long>(static_cast<unsigned>(day.month())) * 100 +
         static_cast<unsigned>(day.day());
}

long shifted(long date, int byDays) {
  const year_month_day day(year(static_cast<int>(date / 10000)), month(static_cast<unsigned>(date / 100 % 100)),
                           std::chrono::day(static_cast<unsigned>(date % 100)));
  return dateNumber(sys_days(day) + days(byDays));
}

bool isFoldAt(std::string_view text, std::size_t lineFeed) {
  return lineFeed + 1 < text.size() && (text[lineFeed + 1] == ' ' || text[lineFeed + 1] == '\t');
}

bool hasFoldedLines(std::string_view text) {
  for (std::size_t at = 0; (at = text.find('\n', at)) != std::string_view::npos; ++at) {
    if (isFoldAt(text, at)) return true;
  }
  return false;
}

// The text with every line break that continues a line (CRLF or LF, then a space or tab)
// taken out, as a parser reads it: a fold may split a name, a parameter or a date anywhere.
std::string unfolded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t copiedTo = 0;
  for (std::size_t lineFeed = text.find('\n'); lineFeed != std::string_view::npos;
       lineFeed = text.find('\n', lineFeed + 1)) {
    if (!isFoldAt(text, lineFeed)) continue;
    const std::size_t breakStart = lineFeed > copiedTo && text[lineFeed - 1] == '\r' ? lineFeed - 1 : lineFeed;
    out.append(text.substr(copiedTo, breakStart - copiedTo));
    copiedTo = lineFeed + 2;
  }
  out.append(text.substr(copiedTo));
  return out;
}

// One content line as a parser splits it, where that is plain: a name of capital letters,
// digits and hyphens, parameters whose values may be quoted (and may then hold ':' and
// ';'), and the value after the first ':' outside quotes. None for anything else, such as
// a name in another case, which a parser also takes, or a quote where none may open.
struct ContentLine {
  std::string_view name, value;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<ContentLine> contentLine(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && ((line[at] >= 'A' && line[at] <= 'Z') || isDigit(line[at]) || line[at] == '-')) ++at;
  if (at == 0 || at == line.size() || (line[at] != ';' && line[at] != ':')) return std::nullopt;
  const std::string_view name = line.substr(0, at);
  for (; at < line.size(); ++at) {
    if (line[at] == ':') return ContentLine{name, line.substr(at + 1)};
    if (line[at] != '"') continue;
    if (line[at - 1] != '=' && line[at - 1] != ',') return std::nullopt;
    const std::size_t closing = line.find('"', at + 1);
    if (closing == std::string_view::npos) return std::nullopt;
    at = closing;
  }
  return std::nullopt;
}

// `count` digits at the start of `text` as a number, or -1.
int digits(std::string_view text, std::size_t count) {
  if (text.size() < count) return -1;
  int number = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!isDigit(text[i])) return -1;
    number = number * 10 + (text[i] - '0');
  }
  return number;
}

// The date of a DATE or DATE-TIME value as YYYYMMDD, if it is exactly one: a real day,
// then perhaps a time of day within the day and a Z. A parser may read other spellings
// (a 25th hour, a 32nd day) as some later day, so those are not read at all.
std::optional<long> dateOf(std::string_view value) {
  if (value.size() < 8) return std::nullopt;
  const int y = digits(value, 4), m = digits(value.substr(4), 2), d = digits(value.substr(6), 2);
  if (y < 0 || m < 0 || d < 0 || !year_month_day(year(y), month(static_cast<unsigned>(m)), day(static_cast<unsigned>(d))).ok()) {
    return std::nullopt;
  }
  std::string_view time = value.substr(8);
  if (!time.empty()) {
    if (time.size() < 7 || time[0] != 'T') return std::nullopt;
    const int h = digits(time.substr(1), 2), min = digits(time.substr(3), 2), sec = digits(time.substr(5), 2);
    if (h < 0 || h > 23 || min < 0 || min > 59 || sec < 0 || sec > 60) return std::nullopt;
    time.remove_prefix(7);
    if (time == "Z") time.remove_prefix(1);
    if (!time.empty()) return std::nullopt;
  }
  return y * 10000L + m * 100 + d;
}

// Whether a UTC-OFFSET value ([+-]HHMM or [+-]HHMMSS) is under a day, as the two days the
// dates are compared with to spare assume: a file's own zone may state any offset.
bool isOffsetUnderADay(std::string_view value) {
  if (value.empty() || (value[0] != '+' && value[0] != '-')) return false;
  value.remove_prefix(1);
  if (value.size() != 4 && value.size() != 6) return false;
  const int h = digits(value, 2), m = digits(value.substr(2), 2), s = value.size() == 6 ? digits(value.substr(4), 2) : 0;
  return h >= 0 && h <= 23 && m >= 0 && m <= 59 && s >= 0 && s <= 59;
}

// What the prefilter needs of a file's lines.
struct Dates {
  long earliestStart = LONG_MAX, latestStart = LONG_MIN, latestEnd = LONG_MIN;
  bool hasDuration = false;
};

// Reads every line of the unfolded text; false as soon as one is not plainly understood.
bool readDates(std::string_view text, Dates& dates) {
  while (!text.empty()) {
    const std::size_t lineFeed = text.find('\n');
    std::string_view line = text.substr(0, lineFeed);
    text.remove_prefix(lineFeed == std::string_view::npos ? text.size() : lineFeed + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    const auto property = contentLine(line);
    if (!property) return false;
    const std::string_view name = property->name;
    if (name == "DURATION") dates.hasDuration = true;
    if ((name == "TZOFFSETFROM" || name == "TZOFFSETTO") && !isOffsetUnderADay(property->value)) return false;
    if (name != "DTSTART" && name != "DTEND") continue;
    const auto date = dateOf(property->value);
    if (!date) return false;
    if (name == "DTSTART") {
      dates.earliestStart = std::min(dates.earliestStart, *date);
      dates.latestStart = std::max(dates.latestStart, *date);
    } else {
      dates.latestEnd = std::max(dates.latestEnd, *date);
    }
  }
  return true;
}

}  // namespace

bool PlainDates::clearlyOutside(bridge::Moment from, bridge::Moment to) const {
  if (earliestStart > shifted(dateNumber(to), 2)) return true;
  if (hasDuration) return false;
  return std::max(latestEnd, latestStart) < shifted(dateNumber(from), -2);
}

std::optional<PlainDates> plainDatesOf(std::string_view text) {
  // Only files with folded lines pay for a copy.
  std::string unfoldedText;
  if (hasFoldedLines(text)) {
    unfoldedText = unfolded(text);
    text = unfoldedText;
  }
  // A recurrence word anywhere, even in a text, is reason enough to leave the file to the parser.
  for (std::string_view word : {"RRULE", "RDATE", "RECURRENCE-ID", "EXRULE"}) {
    if (text.find(word) != std::string_view::npos) return std::nullopt;
  }
  Dates dates;
  if (!readDates(text, dates) || dates.earliestStart == LONG_MAX) return std::nullopt;
  return PlainDates{dates.earliestStart, dates.latestStart, dates.latestEnd, dates.hasDuration};
}

bool clearlyOutsideWindow(std::string_view text, bridge::Moment from, bridge::Moment to) {
  const auto dates = plainDatesOf(text);
  return dates && dates->clearlyOutside(from, to);
}

}  // namespace halvik::store
