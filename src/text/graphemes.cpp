// SPDX-License-Identifier: MIT
#include "text/graphemes.h"

#include <utf8proc.h>

namespace halvik::text {
namespace {

// Calls `onBoundary(byteOffset)` before every character after the first and stops as soon as
// it returns false. The stateful break is needed: flags and emoji sequences only break
// right when the state of the previous code points is carried along.
template <typename OnBoundary>
void forEachBoundary(std::string_view text, OnBoundary onBoundary) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  const auto size = static_cast<utf8proc_ssize_t>(text.size());
  utf8proc_int32_t previous = -1;
  utf8proc_int32_t state = 0;
  for (utf8proc_ssize_t at = 0; at < size;) {
    utf8proc_int32_t current = 0;
    utf8proc_ssize_t length = utf8proc_iterate(bytes + at, size - at, &current);
    if (length <= 0) {
      length = 1;
      current = 0xFFFD;
    }
    if (previous >= 0) {
      const bool isBreak = current == 0xFFFD && previous == 0xFFFD
                               ? true
                               : utf8proc_grapheme_break_stateful(previous, current, &state);
      if (isBreak && !onBoundary(static_cast<std::size_t>(at))) return;
    }
    previous = current;
    at += length;
  }
}

}  // namespace

std::size_t countCharacters(std::string_view text) {
  if (text.empty()) return 0;
  std::size_t count = 1;
  forEachBoundary(text, [&](std::size_t) {
    ++count;
    return true;
  });
  return count;
}

std::string firstCharacters(std::string_view text, std::size_t limit) {
  if (limit == 0) return {};
  // Every character is at least one byte: no more bytes than the limit, no cut.
  if (text.size() <= limit) return std::string(text);
  std::size_t seen = 1;
  std::size_t end = text.size();
  forEachBoundary(text, [&](std::size_t offset) {
    if (seen == limit) {
      end = offset;
      return false;
    }
    ++seen;
    return true;
  });
  return std::string(text.substr(0, end));
}

}  // namespace halvik::text
