// SPDX-License-Identifier: MIT
#include "bridge/json_text.h"

#include <charconv>

#include "text/valid_utf8.h"

namespace halvik::bridge {
namespace {

using Json = nlohmann::json;

bool isAscii(const std::string& text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

void appendEscape(std::string& out, unsigned char c) {
  static constexpr char hex[] = "0123456789abcdef";
  switch (c) {
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default:
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 0x0F];
  }
}

bool appendString(std::string& out, const std::string& text) {
  if (!isAscii(text) && !text::isValidUtf8(text)) return false;
  out += '"';
  std::size_t plain = 0;  // start of the bytes not yet copied
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c >= 0x20 && c != '"' && c != '\\' && c != '/') continue;
    out.append(text, plain, at - plain);
    plain = at + 1;
    if (c < 0x20) appendEscape(out, c);
    else {
      out += '\\';
      out += static_cast<char>(c);
    }
  }
  out.append(text, plain, text.size() - plain);
  out += '"';
  return true;
}

template <typename Number>
void appendInteger(std::string& out, Number number) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end);
}

bool appendValue(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: out += "null"; return true;
    case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return true;
    case Json::value_t::number_integer: appendInteger(out, value.get<std::int64_t>()); return true;
    case Json::value_t::number_unsigned: appendInteger(out, value.get<std::uint64_t>()); return true;
    case Json::value_t::string: return appendString(out, value.get_ref<const std::string&>());
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& element : value) {
        if (!first) out += ',';
        first = false;
        if (!appendValue(out, element)) return false;
      }
      out += ']';
      return true;
    }
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        if (!first) out += ',';
        first = false;
        if (!appendString(out, key)) return false;
        out += ':';
        if (!appendValue(out, member)) return false;
      }
      out += '}';
      return true;
    }
    default:
      // Floating-point numbers and the library's other kinds are rare in an answer: its own
      // writer gives their text, which holds no string and so no '/'.
      out += value.dump();
      return true;
  }
}

}  // namespace

std::optional<std::string> compactJsonText(const Json& value) {
  std::string out;
  out.reserve(4096);
  if (!appendValue(out, value)) return std::nullopt;
  return out;
}

}  // namespace halvik::bridge
