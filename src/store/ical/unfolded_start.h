// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>

namespace halvik::store {

// Writes the first `length` characters of the logical line starting at `at` into `out`,
// upper-cased, with folds (a line break followed by a space or tab) taken out as the parser
// takes them out, and gives how many it wrote: fewer where the line ends. Property names
// are compared on this. It runs for every line of every file read, hundreds of thousands
// of short lines in a large one, so it neither allocates nor consults the locale: names
// are ASCII.
inline std::size_t unfoldedStart(std::string_view text, std::size_t at, char* out, std::size_t length) {
  std::size_t written = 0;
  while (at < text.size() && written < length) {
    const char c = text[at];
    if (c == '\r' || c == '\n') {
      const std::size_t next = at + (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1);
      if (next >= text.size() || (text[next] != ' ' && text[next] != '\t')) break;
      at = next + 1;
      continue;
    }
    out[written++] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    ++at;
  }
  return written;
}

}  // namespace halvik::store
