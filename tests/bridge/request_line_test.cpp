// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "bridge/limits.h"
#include "bridge/request_line.h"

namespace halvik::bridge {
namespace {

// Hands out `input` in pieces of at most `piece` bytes, as a pipe might.
struct PipedInput {
  std::string input;
  std::size_t piece = 4096;
  std::size_t at = 0;
  // Gives the smallest of the room offered, the piece size and what is left. Five bytes in pieces
  // of 3 come as 3, then 2, then 0, which tells the reader that the input has ended.
  long operator()(char* buffer, std::size_t capacity) {
    const std::size_t count = std::min({capacity, piece, input.size() - at});
    std::memcpy(buffer, input.data() + at, count);
    at += count;
    return static_cast<long>(count);
  }
};

RequestLine readAll(std::string input, std::size_t piece = 4096) {
  PipedInput pipe{std::move(input), piece};
  // Passed by reference, so the reading position stays in this one object rather than in a copy.
  return readRequestLine(std::ref(pipe));
}

TEST(RequestLine, TakesTheFirstLineOnly) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    const char* name;
    std::string input;
    RequestLine::Status status;
    std::string text;
  } cases[] = {
      {"closed at once", "", RequestLine::Status::noInput, ""},
      {"a line feed alone is an empty line", "\n", RequestLine::Status::line, ""},
      {"no final line feed", "{}", RequestLine::Status::line, "{}"},
      {"CR LF ends the line", "{}\r\nmore", RequestLine::Status::line, "{}"},
      {"further lines are not part of it", "one\ntwo\nthree", RequestLine::Status::line, "one"},
      {"a lone CR at the end of input stays", "{}\r", RequestLine::Status::line, "{}\r"},
      {"ill-formed bytes become U+FFFD", "a\xFFz\n", RequestLine::Status::line, "a" + fffd + "z"},
      {"a NUL byte stays in the line", std::string("a\0b\n", 4), RequestLine::Status::line,
       std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Small pieces split the input at awkward places: in pieces of 3, the CR of "{}\r\nmore" ends
    // the first read and its LF starts the second.
    for (std::size_t piece : {1UL, 3UL, 4096UL}) {
      const RequestLine line = readAll(c.input, piece);
      EXPECT_EQ(line.status, c.status);
      EXPECT_EQ(line.text, c.text);
    }
  }
}

TEST(RequestLine, CountsTheLimitInBytesAfterReplacement) {
  const std::string exact(maxRequestBytes, 'a');
  EXPECT_EQ(readAll(exact + "\n").status, RequestLine::Status::line);
  // The line ending does not count toward the limit, be it one byte or two.
  EXPECT_EQ(readAll(exact + "\r\n").text.size(), maxRequestBytes);
  EXPECT_EQ(readAll(exact).status, RequestLine::Status::line);
  EXPECT_EQ(readAll(exact + "a\n").status, RequestLine::Status::tooLong);
  EXPECT_EQ(readAll(exact + "a").status, RequestLine::Status::tooLong);
  // A two-byte character counts with both bytes.
  EXPECT_EQ(readAll(std::string(maxRequestBytes - 1, 'a') + "\xC3\xA9\n").status,
            RequestLine::Status::tooLong);
  // 30000 stray bytes take 90000 bytes once replaced: over the limit although fewer came in.
  EXPECT_EQ(readAll(std::string(30000, '\xFF') + "\n").status, RequestLine::Status::tooLong);
}

TEST(RequestLine, RefusesAnEndlessLineAfterReadingOnlyALittleOfIt) {
  std::size_t served = 0;
  // Never reports an end and never sends a line feed, so a reader that waited for either would not
  // return. It counts the capacity offered, as it fills the whole buffer on each call.
  const auto endless = [&](char* buffer, std::size_t capacity) {
    std::memset(buffer, 'a', capacity);
    served += capacity;
    return static_cast<long>(capacity);
  };
  EXPECT_EQ(readRequestLine(endless).status, RequestLine::Status::tooLong);
  EXPECT_LT(served, 2 * maxRequestBytes);
}

// The first line takes 3 of the 15 bytes with its line feed. The other 12 have been read already,
// and the callback is told their number so that a caller can account for them.
TEST(RequestLine, GivesBackWhatWasReadPastTheLine) {
  PipedInput pipe{"{}\nsecond line\n"};
  std::size_t unread = 0;
  readRequestLine(std::ref(pipe), [&](std::size_t n) { unread = n; });
  EXPECT_EQ(unread, std::string("second line\n").size());
}

}  // namespace
}  // namespace halvik::bridge
