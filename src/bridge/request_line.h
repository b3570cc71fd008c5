// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace halvik::bridge {

// Reads up to `capacity` bytes into `buffer`; gives the count, 0 at the end of input, or a
// negative number on an error (read as the end of input).
using ReadBytes = std::function<long(char* buffer, std::size_t capacity)>;

struct RequestLine {
  enum class Status { line, noInput, tooLong };
  Status status = Status::noInput;
  std::string text;  // well-formed UTF-8, without its line ending
};

// Reads the first line: up to a line feed (a CR before it is dropped too) or the end of
// input. Ill-formed UTF-8 becomes U+FFFD before the length is checked against
// `maxRequestBytes`. Replacement never makes text shorter, so once the raw bytes alone are
// over the limit the line is refused without reading further: memory stays bounded
// whatever the caller sends.
// `giveBack` receives bytes read past the line, so a seekable input can be rewound to just
// after it; nothing past the first line is ever looked at.
RequestLine readRequestLine(const ReadBytes& read,
                            const std::function<void(std::size_t unread)>& giveBack = {});

}  // namespace halvik::bridge
