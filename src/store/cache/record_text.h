// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/moment.h"

namespace halvik::store {

// The binary layout of the cache: numbers as eight bytes in the machine's order (a cache
// never leaves the machine that wrote it), flags as one byte, texts as their length and
// their bytes.
class RecordWriter {
 public:
  void reserve(std::size_t bytes) { text_.reserve(bytes); }
  void bytes(std::string_view value) { text_.append(value); }
  void number(std::int64_t value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    text_.append(bytes, sizeof bytes);
  }
  void flag(bool value) { text_.push_back(value ? '\1' : '\0'); }
  void text(std::string_view value) {
    number(static_cast<std::int64_t>(value.size()));
    text_.append(value);
  }
  void moment(bridge::Moment value) { number(value.time_since_epoch().count()); }
  void moment(const std::optional<bridge::Moment>& value) {
    flag(value.has_value());
    if (value) moment(*value);
  }
  template <typename T>
  void optionalNumber(const std::optional<T>& value) {
    flag(value.has_value());
    if (value) number(static_cast<std::int64_t>(*value));
  }
  void optionalText(const std::optional<std::string>& value) {
    flag(value.has_value());
    if (value) text(*value);
  }
  const std::string& written() const { return text_; }
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

// Reads what RecordWriter wrote; once anything is missing or out of range it stays failed
// and gives empty values, so a caller checks `ok()` once at the end.
class RecordReader {
 public:
  explicit RecordReader(std::string_view text) : rest_(text) {}
  bool ok() const { return ok_; }
  bool atEnd() const { return rest_.empty(); }
  std::string_view rest() const { return rest_; }

  std::int64_t number() {
    std::int64_t value = 0;
    if (!has(sizeof value)) return 0;
    std::memcpy(&value, rest_.data(), sizeof value);
    rest_.remove_prefix(sizeof value);
    return value;
  }
  bool flag() {
    if (!has(1)) return false;
    const char c = rest_.front();
    rest_.remove_prefix(1);
    if (c != '\0' && c != '\1') ok_ = false;
    return c == '\1';
  }
  std::string_view text() {
    const std::int64_t size = number();
    if (size < 0 || static_cast<std::uint64_t>(size) > rest_.size()) ok_ = false;
    if (!ok_) return {};
    const std::string_view value = rest_.substr(0, static_cast<std::size_t>(size));
    rest_.remove_prefix(value.size());
    return value;
  }
  bridge::Moment moment() { return bridge::Moment(std::chrono::microseconds(number())); }
  std::optional<bridge::Moment> optionalMoment() {
    if (!flag()) return std::nullopt;
    return moment();
  }
  template <typename T>
  std::optional<T> optionalNumber() {
    if (!flag()) return std::nullopt;
    return static_cast<T>(number());
  }
  std::optional<std::string> optionalText() {
    if (!flag()) return std::nullopt;
    return std::string(text());
  }
  void skipOptionalText() {
    if (flag()) text();
  }
  // A count of items, each at least one byte long: larger counts than the text can hold are
  // corruption, not a reason to reserve memory.
  std::size_t count() {
    const std::int64_t n = number();
    if (n < 0 || static_cast<std::uint64_t>(n) > rest_.size()) ok_ = false;
    return ok_ ? static_cast<std::size_t>(n) : 0;
  }

 private:
  bool has(std::size_t n) {
    if (ok_ && rest_.size() >= n) return true;
    ok_ = false;
    rest_ = {};
    return false;
  }

  std::string_view rest_;
  bool ok_ = true;
};

}  // namespace halvik::store
