// SPDX-License-Identifier: MIT
#include "bridge/answer.h"

namespace halvik::bridge {
namespace {

// The only place '/' can stand in compact JSON text is inside a string (keys included), so
// escaping every one of them keeps the text valid and matches what readers of this
// protocol have always received.
std::string escapeSlashes(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '/') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

WrittenAnswer write(Json answer) {
  answer["v"] = 1;
  std::string text;
  try {
    text = answer.dump(-1, ' ', false, Json::error_handler_t::strict);
  } catch (const Json::exception&) {
    return {fallbackLine, 1};
  }
  return {escapeSlashes(text) + "\n", 0};
}

WrittenAnswer ok(Json answer) {
  answer["ok"] = true;
  return write(std::move(answer));
}

WrittenAnswer failAnswer(const std::string& code, const std::string& message) {
  return write(Json{{"ok", false}, {"error", {{"code", code}, {"message", message}}}});
}

}  // namespace halvik::bridge
