// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "bridge/link_rule.h"
#include "bridge_harness.h"
#include "store_under_test.h"

namespace halvik::bridge {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using testing::answer;
using testing::errorOf;

const Moment dayStart = sys_days(2026y / 11 / 22);

Event event(const std::string& id, Moment start, const std::string& calendar = "work") {
  Event e;
  e.eventIdentifier = id;
  e.calendarItemIdentifier = "item-" + id;
  e.title = "Event " + id;
  e.calendarIdentifier = calendar;
  e.start = start;
  e.end = start + 1h;
  return e;
}

class EventsTest : public testing::StoreScenario {
 protected:
  void SetUp() override {
    testing::grantFullAccess(store);
    store.eventCalendars = {{"work", "Work", std::nullopt, std::nullopt, eventEntityMask},
                            {"home", "Home", std::nullopt, std::nullopt, eventEntityMask}};
  }
  Json ask(Json fields = Json::object()) {
    fields["v"] = 1;
    fields["op"] = "events";
    if (!fields.contains("from")) fields["from"] = "2026-11-22T00:00:00Z";
    if (!fields.contains("to")) fields["to"] = "2026-11-29T00:00:00Z";
    return answer(bridgeStore, fields);
  }
  std::vector<std::string> idsIn(const Json& got) {
    std::vector<std::string> ids;
    for (const Json& item : got["events"]) ids.push_back(item["id"]);
    return ids;
  }
};
HALVIK_RUN_ON_EVERY_STORE(EventsTest);

TEST_P(EventsTest, TheWindowMustBeOrderedAndAtMost31Days) {
  const Json bad = errorOf("bad-request", "from and to: two moments, at most 31 days apart");
  const std::tuple<Json, Json, bool> table[] = {
      {"2026-11-01T00:00:00Z", "2026-12-02T00:00:00Z", true},   // exactly 31 days
      {"2026-11-01T00:00:00Z", "2026-12-02T00:00:01Z", false},  // one second more
      {"2026-11-01T00:00:00Z", "2026-11-01T00:00:00Z", false},
      {"2026-11-02T00:00:00Z", "2026-11-01T00:00:00Z", false},
      {"2026-11-01T01:00:00+01:00", "2026-11-01T00:00:00.5Z", true},
      {nullptr, "2026-11-01T00:00:00Z", false},
      {1, "2026-11-01T00:00:00Z", false},
      {"2026-11-01T00:00:00Z", "2026-11-02", false},
  };
  for (const auto& [from, to, valid] : table) {
    SCOPED_TRACE(from.dump() + " " + to.dump());
    const Json got = ask({{"from", from}, {"to", to}, {"calendars", 5}});
    if (valid) EXPECT_EQ(got, errorOf("bad-request", "calendars: at most 40 ids"));
    else EXPECT_EQ(got, bad);
  }
}

TEST_P(EventsTest, SortsStablyByStartOnly) {
  Event late = event("late", dayStart + 5h);
  Event tieA = event("tie-a", dayStart + 2h);
  tieA.end = dayStart + 9h;
  Event tieB = event("tie-b", dayStart + 2h);
  Event early = event("early", dayStart + 1h, "home");
  store.storedEvents = {late, tieA, tieB, early};
  EXPECT_EQ(idsIn(ask()), (std::vector<std::string>{"early", "tie-a", "tie-b", "late"}));
  EXPECT_EQ(idsIn(ask({{"calendars", {"home"}}})), std::vector<std::string>{"early"});
  for (const Json& none : {Json::array(), Json{"nowhere"}}) {
    const Json got = ask({{"calendars", none}});
    EXPECT_EQ(got["events"], Json::array());
    EXPECT_EQ(got["calendars"].size(), 2U);
  }
}

TEST_P(EventsTest, CapsAt500BeforeLeavingOutEventsThatCannotBeShown) {
  for (int i = 0; i < 600; ++i) {
    store.storedEvents.push_back(event(std::string("e").append(std::to_string(i)), dayStart + minutes(i)));
  }
  store.storedEvents[10].eventIdentifier = "bad|id";
  store.storedEvents[11].end.reset();
  store.storedEvents[12].start.reset();  // sorts last: never takes a place in the first 500
  store.storedEvents[13].eventIdentifier.reset();  // falls back to the item identifier
  store.storedEvents[14].calendarIdentifier.reset();
  HALVIK_SKIP_WHEN_UNHELD();
  const Json got = ask();
  ASSERT_EQ(got["events"].size(), 497U);
  EXPECT_EQ(got["events"][10]["id"], "item-e13");
  EXPECT_EQ(got["events"][496]["id"], "e500");
}

TEST_P(EventsTest, EqualStartsKeepTheStoreOrderAcrossTheCap) {
  for (int i = 0; i < 300; ++i) store.storedEvents.push_back(event(std::string("late").append(std::to_string(i)), dayStart + 2h));
  for (int i = 0; i < 300; ++i) store.storedEvents.push_back(event(std::string("early").append(std::to_string(i)), dayStart + 1h));
  const std::vector<std::string> ids = idsIn(ask());
  ASSERT_EQ(ids.size(), 500U);
  for (std::size_t i = 0; i < 300; ++i) ASSERT_EQ(ids[i], std::string("early").append(std::to_string(i)));
  for (std::size_t i = 300; i < 500; ++i) ASSERT_EQ(ids[i], std::string("late").append(std::to_string(i - 300)));
}

TEST_P(EventsTest, BuildsItemsWithCleanedLocationAndSafeLinks) {
  Event e = event("e1", dayStart + 9h);
  e.title.reset();
  e.allDay = true;
  e.location = "\tRoom " + std::string(250, 'x');
  e.url = "HTTPS://example.org/a?b=c";
  Event blank = event("e2", dayStart + 10h);
  blank.location = "   ";
  blank.url = "http://example.org";
  store.storedEvents = {e, blank};
  HALVIK_SKIP_WHEN_UNHELD();
  const Json got = ask();
  EXPECT_EQ(got["events"][0], (Json{{"id", "e1"}, {"title", ""}, {"calendar", "work"},
                                    {"start", "2026-11-22T09:00:00Z"}, {"end", "2026-11-22T10:00:00Z"},
                                    {"allDay", true}, {"location", "Room " + std::string(195, 'x')},
                                    {"url", "HTTPS://example.org/a?b=c"}}));
  EXPECT_FALSE(got["events"][1].contains("location"));
  EXPECT_FALSE(got["events"][1].contains("url"));
}

TEST(LinkRule, OnlyPlainHttpsLinksOfAtMost2048Characters) {
  const std::string base = "https://example.org/";
  const std::pair<std::string, bool> table[] = {
      {"https://example.org/x", true},
      {"HTTPS://example.org/x", true},
      {"HtTpS://example.org/x", true},
      {base + std::string(2048 - base.size(), 'a'), true},
      {base + std::string(2049 - base.size(), 'a'), false},
      {"http://example.org", false},
      {"https://ann@example.org/", false},
      {"https://:secret@example.org/", false},
      {"https://ann:secret@example.org/", false},
      {"https://example.org/@not-a-user", true},
      {"example.org/path", false},
      {"mailto:ann@example.org", false},
      {"", false},
  };
  for (const auto& [link, expected] : table) {
    SCOPED_TRACE(link.substr(0, 60));
    EXPECT_EQ(passesLinkRule(link), expected);
  }
}

}  // namespace
}  // namespace halvik::bridge
