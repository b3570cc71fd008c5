// SPDX-License-Identifier: MIT
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "bridge/json_text.h"
#include "bridge/request_frame.h"
#include "store/memory/memory_store.h"
#include "store/memory/memory_time_zones.h"

namespace halvik::testing {

using bridge::Json;

// Every answer a test sees is also kept in the folder that HALVIK_ANSWER_LOG names, one
// file per test process, so that a later step can check all of them against the published
// schema.
inline void logAnswer(const Json& request, const std::string& line) {
  const char* folder = std::getenv("HALVIK_ANSWER_LOG");
  if (folder == nullptr) return;
  std::ofstream log(std::string(folder) + "/answers-" + std::to_string(getpid()) + ".jsonl",
                    std::ios::app);
  log << Json{{"request", request}, {"answer", Json::parse(line)}}.dump() << "\n";
}

// Runs one request through the whole frame, as the process would, and gives the answer.
// Due times are read in `zones`; by default no named zone is known.
inline Json answer(bridge::CalendarStore& store, const Json& request, bridge::Timeouts timeouts = {},
                   const bridge::TimeZones& zones = store::MemoryTimeZones{}) {
  bridge::BridgeContext context{store, zones, timeouts};
  const bridge::RequestLine line{bridge::RequestLine::Status::line, request.dump()};
  const bridge::WrittenAnswer written = bridge::answerRequest(line, context);
  EXPECT_EQ(written.exitStatus, 0);
  // Items are written straight to text: the line must be what writing its value would give.
  EXPECT_EQ(written.line, bridge::compactJsonText(Json::parse(written.line)).value_or("") + "\n");
  logAnswer(request, written.line);
  return Json::parse(written.line);
}

inline Json errorOf(const std::string& code, const std::string& message) {
  return Json{{"v", 1}, {"ok", false}, {"error", {{"code", code}, {"message", message}}}};
}

inline void grantFullAccess(store::MemoryStore& store) {
  store.status[bridge::EntityType::event] = 3;
  store.status[bridge::EntityType::reminder] = 3;
}

// Runs the test body in a fixed time zone, restoring the one before after it.
class InTimeZone {
 public:
  explicit InTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~InTimeZone() {
    if (previous_.empty()) unsetenv("TZ");
    else setenv("TZ", previous_.c_str(), 1);
    tzset();
  }

 private:
  std::string previous_;
};

}  // namespace halvik::testing
