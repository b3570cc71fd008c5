// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>
#include <string>

namespace halvik::bridge {

// The one way an operation ends with an error answer. It is thrown deep in the logic and
// caught by the frame alone, which turns it into the answer line; nothing else catches it.
class Failure : public std::runtime_error {
 public:
  Failure(std::string code, std::string message)
      : std::runtime_error(message), code_(std::move(code)), message_(std::move(message)) {}
  const std::string& code() const { return code_; }
  const std::string& message() const { return message_; }

 private:
  std::string code_;
  std::string message_;
};

[[noreturn]] inline void fail(std::string code, std::string message) {
  throw Failure(std::move(code), std::move(message));
}

}  // namespace halvik::bridge
