// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "bridge/answer.h"
#include "bridge/request_frame.h"
#include "bridge_harness.h"

namespace halvik::bridge {
namespace {

// Follows a request line through answerRequest() to the written answer, and checks the writers
// ok() and failAnswer() on their own as well. This helper runs one line against a fresh, empty
// store, so no case depends on another, and its status argument stands in for what reading the
// input reported. Answers are mostly parsed before comparing, so key order does not matter there;
// where the exact bytes count, the written line itself is compared.
WrittenAnswer run(const std::string& text,
                  RequestLine::Status status = RequestLine::Status::line) {
  store::MemoryStore store;
  const store::MemoryTimeZones zones;
  BridgeContext context{store, zones, {}};
  return answerRequest(RequestLine{status, text}, context);
}

// The checks run in steps: the read status, then a JSON object, then v equal to 1 together with a
// text op, then a known op. A request that fails several gets the message of the earliest, so a
// missing or numeric op is reported as a version fault.
TEST(RequestFrame, RefusesFramesInTheirOrder) {
  const char* oneRequest = "One request of at most 64 KB";
  const char* notObject = "Not a JSON object";
  const char* notV1 = "Not a request of version 1";
  const char* notOp = "Not an operation of this helper";
  struct Case {
    // Holds its own length because two cases contain a NUL byte. As a C string the first of them
    // would end after 21 bytes and read as a good request.
    std::string line;
    const char* message;
  } cases[] = {
      {"", notObject},
      {"[1]", notObject},
      {"1", notObject},
      {"\"status\"", notObject},
      {"null", notObject},
      {"{\"v\":1,\"op\":\"status\",}", notObject},
      {"{\"v\":1,/* no */\"op\":\"status\"}", notObject},
      {"{\"v\":1,\"op\":\"status\"} {}", notObject},
      {std::string("{\"v\":1,\"op\":\"status\"}\0", 22), notObject},
      {std::string("{\"v\":1,\"op\":\"sta\0tus\"}", 22), notObject},
      {"{\"op\":\"status\"}", notV1},
      {"{\"v\":2,\"op\":\"status\"}", notV1},
      {"{\"v\":\"1\",\"op\":\"status\"}", notV1},
      {"{\"v\":null,\"op\":\"status\"}", notV1},
      {"{\"v\":true,\"op\":\"status\"}", notV1},
      {"{\"v\":1.5,\"op\":\"status\"}", notV1},
      {"{\"v\":-1,\"op\":\"status\"}", notV1},
      {"{\"v\":1}", notV1},
      {"{\"v\":1,\"op\":7}", notV1},
      {"{\"op\":7,\"v\":\"x\"}", notV1},
      {"{\"v\":1,\"op\":\"Status\"}", notOp},
      {"{\"v\":1,\"op\":\"\"}", notOp},
      {"{\"v\":1,\"op\":\"status \"}", notOp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const WrittenAnswer written = run(c.line);
    // A refusal is still a properly written answer, so the exit status stays 0.
    EXPECT_EQ(written.exitStatus, 0);
    EXPECT_EQ(Json::parse(written.line), testing::errorOf("bad-request", c.message));
  }
  // The text is empty in both calls, yet the message is not the one for an empty line: the status
  // is judged before the text.
  EXPECT_EQ(Json::parse(run("", RequestLine::Status::noInput).line),
            testing::errorOf("bad-request", oneRequest));
  EXPECT_EQ(Json::parse(run("", RequestLine::Status::tooLong).line),
            testing::errorOf("bad-request", oneRequest));
}

TEST(RequestFrame, AcceptsVersionOneInEveryNumberForm) {
  for (const char* v : {"1", "1.0", "1e0", "10e-1", "1.000"}) {
    SCOPED_TRACE(v);
    // The version is compared by value, so 10e-1 passes as 1. The unknown field x is ignored.
    const Json answer =
        Json::parse(run(std::string("{\"op\":\"status\",\"x\":[1,{}],\"v\":") + v + "}").line);
    EXPECT_EQ(answer["ok"], true);
    EXPECT_EQ(answer["v"], 1);
  }
}

TEST(AnswerWriter, WritesOneCompactLineWithEscapedSlashesAndRawUtf8) {
  // The writer's own ok and v replace the false and 7 passed in, so a body cannot change them.
  // Keys come out in alphabetical order.
  const WrittenAnswer written = ok(Json{{"ok", false}, {"v", 7}, {"path", "a/b"}, {"t", "é"}});
  EXPECT_EQ(written.exitStatus, 0);
  EXPECT_EQ(written.line, "{\"ok\":true,\"path\":\"a\\/b\",\"t\":\"\xC3\xA9\",\"v\":1}\n");
}

TEST(AnswerWriter, FallsBackToTheFixedLineWhenTheAnswerIsNotText) {
  // The byte FF never occurs in UTF-8, so the answer cannot be written as JSON. The fixed line
  // takes its place, and exit status 1 tells the two apart.
  const WrittenAnswer written = ok(Json{{"title", "bad \xFF byte"}});
  EXPECT_EQ(written.exitStatus, 1);
  EXPECT_EQ(written.line,
            "{\"v\":1,\"ok\":false,\"error\":{\"code\":\"failed\",\"message\":\"The answer could not "
            "be written\"}}\n");
  EXPECT_EQ(written.line.size(), 89U);
}

// Events and reminders are written straight to text; a store text that is not UTF-8 in one
// of them still gives the fixed line, as it does anywhere else in an answer.
TEST(AnswerWriter, AnItemThatIsNotTextGivesTheFixedLine) {
  store::MemoryStore store;
  testing::grantFullAccess(store);
  Event event;
  event.eventIdentifier = "e1";
  event.calendarIdentifier = "work\xFF";
  // Lies inside the day the events request asks for, so the bad calendar identifier does reach the
  // writer.
  event.start = std::chrono::sys_days(std::chrono::year(2026) / 11 / 22);
  event.end = *event.start + std::chrono::hours(1);
  store.storedEvents = {event};
  Reminder reminder;
  reminder.identifier = "r1";
  reminder.calendarIdentifier = "home\xFF";
  store.reminders = {reminder};
  const store::MemoryTimeZones zones;
  BridgeContext context{store, zones, {}};
  for (const char* request : {R"({"v":1,"op":"events","from":"2026-11-22T00:00:00Z","to":"2026-11-23T00:00:00Z"})",
                              R"({"v":1,"op":"reminders"})"}) {
    SCOPED_TRACE(request);
    const WrittenAnswer written = answerRequest(RequestLine{RequestLine::Status::line, request}, context);
    EXPECT_EQ(written.exitStatus, 1);
    EXPECT_EQ(written.line, fallbackLine);
  }
}

TEST(AnswerWriter, ErrorAnswersCarryOnlyCodeAndMessage) {
  EXPECT_EQ(Json::parse(failAnswer("denied", "Reminders are not allowed").line),
            testing::errorOf("denied", "Reminders are not allowed"));
}

}  // namespace
}  // namespace halvik::bridge
