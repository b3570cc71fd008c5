// SPDX-License-Identifier: MIT
// Whatever bytes arrive on standard input, the bridge answers with exactly one line that is
// a JSON object with "v" 1 and a boolean "ok"; an error answer holds exactly "code" and
// "message", and the code is one the protocol knows.
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "bridge/request_frame.h"
#include "store/memory/memory_store.h"
#include "store/memory/memory_time_zones.h"

namespace {

using halvik::bridge::Json;

// Unlike assert, this still checks when NDEBUG is defined. The abort is what makes libFuzzer
// report the input as a crash and keep it.
void require(bool condition) {
  if (!condition) std::abort();
}

// Built on the first call and then shared by every input of the process, so anything a request
// changes in it is still there for the next one. It is never deleted; the static pointer keeps it
// reachable.
halvik::store::MemoryStore& store() {
  static halvik::store::MemoryStore* store = [] {
    auto* s = new halvik::store::MemoryStore;
    s->status[halvik::bridge::EntityType::event] = 3;
    s->status[halvik::bridge::EntityType::reminder] = 3;
    s->reminderLists.push_back({"home", "Home", std::nullopt, std::nullopt, 2});
    s->eventCalendars.push_back({"work", "Work", std::nullopt, std::nullopt, 1});
    s->defaultReminderList = "home";
    return s;
  }();
  return *store;
}

void checkAnswer(const std::string& line) {
  static const std::set<std::string> codes{"bad-request", "failed",     "not-found",
                                           "not-determined", "restricted", "denied",
                                           "write-only"};
  // The first newline must also be the last character: in "{}\n" it is found at 2, which is size 3
  // minus 1. The empty test comes first because back() needs a character.
  require(!line.empty() && line.back() == '\n' && line.find('\n') == line.size() - 1);
  // With exceptions turned off, malformed text gives a discarded value, which the is_object check
  // then rejects.
  const Json answer = Json::parse(line, nullptr, false);
  require(answer.is_object());
  // In this JSON library 1.0 compares equal to 1, so the integer test is needed as well.
  require(answer.contains("v") && answer["v"] == 1 && answer["v"].is_number_integer());
  require(answer.contains("ok") && answer["ok"].is_boolean());
  if (answer["ok"] == false) {
    require(answer.size() == 3 && answer.contains("error"));
    const Json& error = answer["error"];
    require(error.is_object() && error.size() == 2);
    require(error.contains("code") && error["code"].is_string());
    require(error.contains("message") && error["message"].is_string());
    require(codes.count(error["code"].get<std::string>()) == 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::size_t at = 0;
  const auto read = [&](char* buffer, std::size_t capacity) {
    // at never passes size, so the subtraction cannot wrap. With 10 bytes and a capacity of 4 the
    // calls return 4, 4, 2 and then 0, as read does at end of file.
    const std::size_t count = std::min(capacity, size - at);
    std::memcpy(buffer, data + at, count);
    at += count;
    return static_cast<long>(count);
  };
  const halvik::bridge::RequestLine line = halvik::bridge::readRequestLine(read);
  const halvik::store::MemoryTimeZones zones;
  halvik::bridge::BridgeContext context{store(), zones, {}};
  const halvik::bridge::WrittenAnswer written = halvik::bridge::answerRequest(line, context);
  require(written.exitStatus == 0);
  checkAnswer(written.line);
  return 0;
}
