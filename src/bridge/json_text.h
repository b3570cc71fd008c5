// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace halvik::bridge {

// The answer's JSON text: compact, keys in the order the value holds them (their bytes'
// order), '/' written as "\/", other non-ASCII text as raw UTF-8, control characters as the
// shortest escape. No text when a string in the value is not well-formed UTF-8. Written in
// one pass over the value, since an answer of 500 items is the larger part of a cached
// request's work.
std::optional<std::string> compactJsonText(const nlohmann::json& value);

// A string as `compactJsonText` writes it, quotes included; false, with `out` left in any
// state, when the text is not well-formed UTF-8.
bool appendJsonString(std::string& out, const std::string& text);

// An array already written as JSON text in the same form, standing in a value until the whole
// answer is written: hundreds of items are written straight to text rather than built as
// values first. No text (a string that was not UTF-8) makes the whole answer unwritable, as
// such a string in a value would.
nlohmann::json writtenJson(std::optional<std::string> text);

// About the bytes an event or reminder item takes as text: the room reserved for each, so
// that the text of 500 of them is not grown and copied step by step.
inline constexpr std::size_t typicalItemSize = 192;

// Writes one object member by member straight to text, as `compactJsonText` would write it.
// Members must be given in the order of their keys' bytes, as every object of an answer
// holds them; keys are plain ASCII names and go out as they are.
class ObjectText {
 public:
  explicit ObjectText(std::string& out) : out_(out) { out_ += '{'; }
  void text(std::string_view key, const std::string& value);
  void flag(std::string_view key, bool value);
  // A string or null, as a value of the answer holds it.
  void value(std::string_view key, const nlohmann::json& value);
  // Ends the object; false when a string was not UTF-8.
  bool close();

 private:
  void key(std::string_view name);
  std::string& out_;
  bool first_ = true;
  bool ok_ = true;
};

}  // namespace halvik::bridge
