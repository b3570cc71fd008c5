// SPDX-License-Identifier: MIT
#include "bridge/request_line.h"

#include <algorithm>
#include <array>

#include "bridge/limits.h"
#include "text/valid_utf8.h"

namespace halvik::bridge {
namespace {

// The longest raw line that may still be accepted: the limit plus a carriage return that
// might turn out to stand before the line feed.
constexpr std::size_t maxRawBytes = maxRequestBytes + 1;

RequestLine finish(std::string raw) {
  if (!raw.empty() && raw.back() == '\r') raw.pop_back();
  RequestLine line{RequestLine::Status::line, text::toValidUtf8(raw)};
  if (line.text.size() > maxRequestBytes) return {RequestLine::Status::tooLong, {}};
  return line;
}

}  // namespace

RequestLine readRequestLine(const ReadBytes& read,
                            const std::function<void(std::size_t)>& giveBack) {
  std::string raw;
  std::array<char, 16384> chunk;  // left unfilled: zeroing it was a tenth of a status request
  bool readAnything = false;
  for (;;) {
    const long count = read(chunk.data(), chunk.size());
    if (count <= 0) break;
    readAnything = true;
    const auto size = static_cast<std::size_t>(count);
    const char* end = chunk.data() + size;
    const char* lineFeed = std::find(static_cast<const char*>(chunk.data()), end, '\n');
    raw.append(chunk.data(), static_cast<std::size_t>(lineFeed - chunk.data()));
    if (raw.size() > maxRawBytes) return {RequestLine::Status::tooLong, {}};
    if (lineFeed != end) {
      if (giveBack) giveBack(static_cast<std::size_t>(end - lineFeed - 1));
      return finish(std::move(raw));
    }
  }
  if (!readAnything) return {RequestLine::Status::noInput, {}};
  // A line that ends with the input: a lone carriage return at its end is part of it.
  RequestLine line{RequestLine::Status::line, text::toValidUtf8(raw)};
  if (line.text.size() > maxRequestBytes) return {RequestLine::Status::tooLong, {}};
  return line;
}

}  // namespace halvik::bridge
