// SPDX-License-Identifier: MIT
#include "bridge/due_day.h"

#include <vector>

#include "text/graphemes.h"

namespace halvik::bridge {
namespace {

// Reads a due day in two layers: the outer function splits the text at hyphens, and this one turns
// a piece into a number or rejects it. The length check out there keeps the digits few enough for
// the sum here.
std::optional<long long> decimal(const std::string& piece) {
  std::size_t at = piece.starts_with('+') ? 1 : 0;
  if (at == piece.size()) return std::nullopt;
  long long value = 0;
  for (; at < piece.size(); ++at) {
    if (piece[at] < '0' || piece[at] > '9') return std::nullopt;
    value = value * 10 + (piece[at] - '0');  // at most 10 digits: no overflow
  }
  return value;
}

}  // namespace

std::optional<std::array<long long, 3>> dueDay(const std::string& text) {
  if (text::countCharacters(text) != 10) return std::nullopt;
  std::vector<long long> numbers;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('-', start);
    if (end == std::string::npos) end = text.size();
    // Skips the empty piece before a leading hyphen too: "-2026-11-2" has 10 characters and gives
    // 2026, 11 and 2.
    if (end > start) {
      if (auto number = decimal(text.substr(start, end - start))) numbers.push_back(*number);
    }
    start = end + 1;
  }
  if (numbers.size() != 3) return std::nullopt;
  return std::array<long long, 3>{numbers[0], numbers[1], numbers[2]};
}

}  // namespace halvik::bridge
