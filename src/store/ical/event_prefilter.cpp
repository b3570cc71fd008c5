// SPDX-License-Identifier: MIT
#include "store/ical/event_prefilter.h"

#include <algorithm>
#include <cctype>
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

// Property names may be written in any case; files that use lower case anywhere at the
// start of a line are left to the parser rather than searched for every spelling.
bool hasLowerCaseNames(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] >= 'a' && text[at] <= 'z') return true;
    const std::size_t lineFeed = text.find('\n', at);
    if (lineFeed == std::string_view::npos) break;
    at = lineFeed + 1;
  }
  return false;
}

// The dates of every line that starts with `name` (then ';' or ':'); none if one cannot be read.
template <typename Visit>
bool forEachDate(std::string_view text, std::string_view name, Visit visit) {
  for (std::size_t at = 0; (at = text.find(name, at)) != std::string_view::npos; at += name.size()) {
    if (at != 0 && text[at - 1] != '\n') continue;
    const char after = at + name.size() < text.size() ? text[at + name.size()] : '\0';
    if (after != ';' && after != ':') continue;
    const std::size_t colon = text.find(':', at);
    if (colon == std::string_view::npos || colon + 8 > text.size()) return false;
    long date = 0;
    for (std::size_t i = colon + 1; i < colon + 9; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
      date = date * 10 + (text[i] - '0');
    }
    if (date % 100 == 0 || date / 100 % 100 == 0 || date / 100 % 100 > 12) return false;
    visit(date);
  }
  return true;
}

}  // namespace

bool clearlyOutsideWindow(std::string_view text, bridge::Moment from, bridge::Moment to) {
  // Only files with folded lines pay for a copy.
  std::string unfoldedText;
  if (hasFoldedLines(text)) {
    unfoldedText = unfolded(text);
    text = unfoldedText;
  }
  if (hasLowerCaseNames(text)) return false;
  for (std::string_view word : {"RRULE", "RDATE", "RECURRENCE-ID", "EXRULE"}) {
    if (text.find(word) != std::string_view::npos) return false;
  }
  long earliestStart = LONG_MAX, latestStart = LONG_MIN, latestEnd = LONG_MIN;
  const bool startsRead = forEachDate(text, "DTSTART", [&](long d) {
    earliestStart = std::min(earliestStart, d);
    latestStart = std::max(latestStart, d);
  });
  if (!startsRead || earliestStart == LONG_MAX) return false;
  if (earliestStart > shifted(dateNumber(to), 2)) return true;
  if (text.find("DURATION") != std::string_view::npos) return false;
  const bool endsRead = forEachDate(text, "DTEND", [&](long d) { latestEnd = std::max(latestEnd, d); });
  if (!endsRead) return false;
  const long latest = std::max(latestEnd, latestStart);
  return latest < shifted(dateNumber(from), -2);
}

}  // namespace halvik::store
