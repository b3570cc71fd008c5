// SPDX-License-Identifier: MIT
#include "bridge/answer.h"

#include "bridge/json_text.h"

namespace halvik::bridge {

// Both answer builders end here, where the version key is set, the text is made and the exit
// status is chosen: an error answer that serialises still gives status 0.
WrittenAnswer write(Json answer) {
  answer["v"] = 1;
  std::optional<std::string> text = compactJsonText(answer);
  if (!text) return {fallbackLine, 1};
  *text += '\n';
  return {std::move(*text), 0};
}

WrittenAnswer ok(Json answer) {
  answer["ok"] = true;
  return write(std::move(answer));
}

WrittenAnswer failAnswer(const std::string& code, const std::string& message) {
  return write(Json{{"ok", false}, {"error", {{"code", code}, {"message", message}}}});
}

}  // namespace halvik::bridge
