// SPDX-License-Identifier: MIT
#include "store/ical/used_lines.h"

#include <algorithm>
#include <array>

#include "store/ical/unfolded_start.h"

namespace halvik::store {
namespace {

// Properties read from events, to-dos and their alarms (see ical_items.cpp).
constexpr std::array<std::string_view, 15> itemProperties = {
    "UID",  "SUMMARY", "LOCATION", "URL",    "DTSTART",   "DTEND", "DURATION", "RRULE",
    "RDATE", "EXDATE", "RECURRENCE-ID", "STATUS", "COMPLETED", "DUE",  "TRIGGER"};
// Properties libical reads a zone definition from.
constexpr std::array<std::string_view, 8> zoneProperties = {
    "TZID", "DTSTART", "RRULE", "RDATE", "TZOFFSETFROM", "TZOFFSETTO", "TZNAME", "X-LIC-LOCATION"};

// Names longer than this are none of the above.
constexpr std::size_t longestName = 16;

bool isFoldAfter(std::string_view text, std::size_t lineFeed) {
  return lineFeed + 1 < text.size() && (text[lineFeed + 1] == ' ' || text[lineFeed + 1] == '\t');
}

// Where the logical line starting at `at` ends: past the line feed of its last physical line.
std::size_t logicalLineEnd(std::string_view text, std::size_t at) {
  for (;;) {
    const std::size_t lineFeed = text.find('\n', at);
    if (lineFeed == std::string_view::npos) return text.size();
    if (!isFoldAfter(text, lineFeed)) return lineFeed + 1;
    at = lineFeed + 1;
  }
}

template <std::size_t N>
bool among(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::string usedLines(std::string_view text) {
  std::string kept;
  kept.reserve(std::min<std::size_t>(text.size(), 64 << 10));
  int zoneDepth = 0;  // inside a VTIMEZONE, and how deep
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = logicalLineEnd(text, at);
    const std::string_view line = text.substr(at, end - at);
    at = end;
    char chars[longestName + 1];
    const std::string_view start(chars, unfoldedStart(line, 0, chars, sizeof chars));
    const std::string_view name = start.substr(0, start.find_first_of(";:"));
    const bool begins = name == "BEGIN", ends = name == "END";
    if (begins || ends) {
      // The component's name is the value, after the last colon (a parameter may hold one).
      std::string whole(line.size(), '\0');
      whole.resize(unfoldedStart(line, 0, whole.data(), whole.size()));
      const bool zone = std::string_view(whole).substr(whole.rfind(':') + 1) == "VTIMEZONE";
      if (begins && (zone || zoneDepth > 0)) ++zoneDepth;
      if (ends && zoneDepth > 0) --zoneDepth;
      kept.append(line);
      continue;
    }
    if (name.size() > longestName) continue;
    if (zoneDepth > 0 ? among(zoneProperties, name) : among(itemProperties, name)) kept.append(line);
  }
  return kept;
}

}  // namespace halvik::store
