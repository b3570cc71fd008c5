// SPDX-License-Identifier: MIT
#include "bridge/json_text.h"

#include <charconv>

#include "text/valid_utf8.h"

namespace halvik::bridge {
namespace {

using Json = nlohmann::json;

// Bytes below 0x80 are valid UTF-8 by themselves, so this cheap pass spares plain text the full
// check.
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

constexpr std::uint8_t writtenSubtype = 0x57;  // 'W': JSON text written ahead

}  // namespace

// The whole text is checked before anything is written, so on false `out` is as it was.
bool appendJsonString(std::string& out, const std::string& text) {
  if (!isAscii(text) && !text::isValidUtf8(text)) return false;
  out += '"';
  std::size_t plain = 0;  // start of the bytes not yet copied
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c >= 0x20 && c != '"' && c != '\\' && c != '/') continue;
    // Copies the run of plain bytes before this one: for a/b that is a, then \/ is written, and b
    // follows after the loop.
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

namespace {

template <typename Number>
void appendInteger(std::string& out, Number number) {
  // The longest 64-bit integer takes 20 characters, sign included, so to_chars cannot run out of
  // room.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end);
}

// On false `out` may end in a half-written value, so the caller must drop it rather than add to
// it.
bool appendValue(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: out += "null"; return true;
    case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return true;
    case Json::value_t::number_integer: appendInteger(out, value.get<std::int64_t>()); return true;
    case Json::value_t::number_unsigned: appendInteger(out, value.get<std::uint64_t>()); return true;
    case Json::value_t::string: return appendJsonString(out, value.get_ref<const std::string&>());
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
      // The library keeps object keys sorted, so the order in which an operation sets them does
      // not show in the answer.
      for (const auto& [key, member] : value.items()) {
        if (!first) out += ',';
        first = false;
        if (!appendJsonString(out, key)) return false;
        out += ':';
        if (!appendValue(out, member)) return false;
      }
      out += '}';
      return true;
    }
    case Json::value_t::binary: {
      const auto& bytes = value.get_binary();
      // Marked bytes go in exactly as they are, so whoever wrote them answers for their being
      // valid JSON; bytes without the marker fail the whole answer.
      if (!bytes.has_subtype() || bytes.subtype() != writtenSubtype) return false;
      out.append(bytes.begin(), bytes.end());
      return true;
    }
    default:
      // Floating-point numbers and the library's other kinds are rare in an answer: its own
      // writer gives their text, which holds no string and so no '/'.
      out += value.dump();
      return true;
  }
}

// Room for the text: items written ahead are most of a large answer, and growing the text
// step by step to hold them would copy it and touch fresh memory at every step.
std::size_t expectedSize(const Json& value) {
  std::size_t size = 4096;
  if (value.is_object()) {
    for (const Json& member : value) {
      if (member.is_binary()) size += member.get_binary().size();
    }
  }
  return size;
}

}  // namespace

// A missing text becomes a binary value without the marker, which appendValue refuses, so the
// failure surfaces when the whole answer is serialised.
Json writtenJson(std::optional<std::string> text) {
  if (!text) return Json::binary({});
  return Json::binary(Json::binary_t::container_type(text->begin(), text->end()), writtenSubtype);
}

// The name is written without escaping, so it must hold no quote, backslash or control character.
void ObjectText::key(std::string_view name) {
  if (!first_) out_ += ',';
  first_ = false;
  out_ += '"';
  out_ += name;
  out_ += "\":";
}

void ObjectText::text(std::string_view name, const std::string& value) {
  key(name);
  // The append stands first so that it runs even after an earlier failure; one bad text keeps
  // `ok_` false until close() reports it.
  ok_ = appendJsonString(out_, value) && ok_;
}

void ObjectText::flag(std::string_view name, bool value) {
  key(name);
  out_ += value ? "true" : "false";
}

// Keeps strings only: any other kind, numbers and booleans included, is written as null.
void ObjectText::value(std::string_view name, const Json& value) {
  if (value.is_string()) return text(name, value.get_ref<const std::string&>());
  key(name);
  out_ += "null";
}

bool ObjectText::close() {
  out_ += '}';
  return ok_;
}

// Text built before a failure is discarded here, so a caller gets a complete answer or none.
std::optional<std::string> compactJsonText(const Json& value) {
  std::string out;
  out.reserve(expectedSize(value));
  if (!appendValue(out, value)) return std::nullopt;
  return out;
}

}  // namespace halvik::bridge
