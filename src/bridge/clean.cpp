// SPDX-License-Identifier: MIT
#include "bridge/clean.h"

#include <utf8proc.h>

#include <vector>

#include "bridge/limits.h"
#include "text/graphemes.h"
#include "text/valid_utf8.h"

namespace halvik::bridge {
namespace {

// Turns store text into a title-sized string. Text that is clean already takes a short way out;
// the rest is repaired to valid UTF-8, split into code points with their byte ranges, given spaces
// for its control characters, split again, trimmed and cut. The repair has to come before any
// decoding, and the byte ranges let the trim slice the string without encoding anything again.
struct CodePoint {
  utf8proc_int32_t value;
  std::size_t begin, end;
};

bool isControl(utf8proc_int32_t c) {
  const auto category = utf8proc_category(c);
  return category == UTF8PROC_CATEGORY_CC || category == UTF8PROC_CATEGORY_CF;
}

bool isWhiteSpace(utf8proc_int32_t c) {
  const auto category = utf8proc_category(c);
  return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
         category == UTF8PROC_CATEGORY_ZP || (c >= 0x0A && c <= 0x0D) || c == 0x85;
}

// Needs valid UTF-8: utf8proc_iterate gives a negative length for a bad sequence, which would move
// `at` backwards.
std::vector<CodePoint> codePoints(const std::string& text) {
  std::vector<CodePoint> points;
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  const auto size = static_cast<utf8proc_ssize_t>(text.size());
  for (utf8proc_ssize_t at = 0; at < size;) {
    utf8proc_int32_t c = 0;
    const utf8proc_ssize_t length = utf8proc_iterate(bytes + at, size - at, &c);
    const auto begin = static_cast<std::size_t>(at);
    at += length;
    points.push_back({c, begin, static_cast<std::size_t>(at)});
  }
  return points;
}

// Most store text is printable ASCII already trimmed and short: every byte is then one
// character, none is a control or format character, and only the space is white space.
bool isCleanAlready(const std::string& text) {
  if (text.empty() || text.size() > maxTitle || text.front() == ' ' || text.back() == ' ') {
    return false;
  }
  for (unsigned char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

}  // namespace

std::string clean(const std::optional<std::string>& text) {
  if (!text) return {};
  if (isCleanAlready(*text)) return *text;
  const std::string valid = text::toValidUtf8(*text);
  std::string spaced;
  spaced.reserve(valid.size());
  for (const CodePoint& point : codePoints(valid)) {
    if (isControl(point.value)) spaced += ' ';
    else spaced.append(valid, point.begin, point.end - point.begin);
  }
  // Decoded again because the offsets have shifted: U+0085 took two bytes and is now one space.
  // Replacing before trimming also lets "\tMilk\n" end as "Milk".
  const std::vector<CodePoint> points = codePoints(spaced);
  std::size_t first = 0, last = points.size();
  while (first < last && isWhiteSpace(points[first].value)) ++first;
  while (last > first && isWhiteSpace(points[last - 1].value)) --last;
  // Empty or all white space: there is no first or last point to slice between.
  if (first == last) return {};
  const std::string trimmed =
      spaced.substr(points[first].begin, points[last - 1].end - points[first].begin);
  return text::firstCharacters(trimmed, maxTitle);
}

}  // namespace halvik::bridge
