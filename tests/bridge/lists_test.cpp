// SPDX-License-Identifier: MIT
#include <cmath>

#include <gtest/gtest.h>

#include "bridge/colour.h"
#include "bridge_harness.h"
#include "store_under_test.h"

namespace halvik::bridge {
namespace {

using testing::answer;

Calendar list(const std::string& id, const std::string& title) {
  return {id, title, std::nullopt, std::nullopt, reminderEntityMask};
}

TEST(Hex, ConvertsToSrgbAndRoundsHalvesAway) {
  using Space = Colour::Space;
  const std::pair<std::optional<Colour>, std::optional<std::string>> table[] = {
      {Colour{Space::srgb, {1, 0, 0, 1}}, "#ff0000"},
      {Colour{Space::srgb, {0.5, 0.25, 1.0}}, "#8040ff"},
      {Colour{Space::srgb, {-0.2, 1.7, 0.0, 0.5}}, "#00ff00"},
      {Colour{Space::srgb, {0.002, 0.998, 0.5}}, "#01fe80"},
      {Colour{Space::grey, {0.5, 1}}, "#808080"},
      {Colour{Space::grey, {}}, std::nullopt},
      {Colour{Space::srgb, {1, 0}}, std::nullopt},
      {Colour{Space::other, {1, 0, 0, 1}}, std::nullopt},
      {Colour{Space::srgb, {NAN, 0, 0}}, std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& [colour, expected] : table) {
    SCOPED_TRACE(expected.value_or("none"));
    EXPECT_EQ(hex(colour), expected);
  }
}

class ListsTest : public testing::StoreScenario {};
HALVIK_RUN_ON_EVERY_STORE(ListsTest);

TEST_P(ListsTest, BuildsCalendarItemsForBothKinds) {
  testing::grantFullAccess(store);
  const std::string tabbed = "Work\taccount" + std::string(92, 'x');
  store.reminderLists = {
      {"r1", " Home\n", std::string("iCloud"), Colour{Colour::Space::srgb, {1, 0, 0, 1}},
       reminderEntityMask},
      {"r/2", "Errands", tabbed, std::nullopt, reminderEntityMask},
      {"r3", "Empty source", std::string(), std::nullopt, reminderEntityMask},
  };
  store.defaultReminderList = "r/2";
  store.eventCalendars = {{"r/2", "Same id as the default list", std::nullopt, std::nullopt,
                           eventEntityMask}};
  HALVIK_SKIP_WHEN_UNHELD();
  const Json got = answer(bridgeStore, {{"v", 1}, {"op", "lists"}});
  EXPECT_EQ(got["lists"], Json::parse(R"([
    {"id":"r1","title":"Home","account":"iCloud","color":"#ff0000"},
    {"id":"r/2","title":"Errands","account":")" + tabbed.substr(0, 4) + R"(\t)" +
                                      tabbed.substr(5, 75) + R"(","default":true},
    {"id":"r3","title":"Empty source"}])"));
  EXPECT_EQ(got["calendars"], Json::parse(R"([{"id":"r/2","title":"Same id as the default list"}])"));
}

TEST_P(ListsTest, ColoursOfEverySpaceComeOutAsSrgbOrNotAtAll) {
  testing::grantFullAccess(store);
  using Space = Colour::Space;
  const std::pair<Colour, Json> table[] = {
      {Colour{Space::srgb, {0.5, 0.25, 1.0, 1}}, "#8040ff"},
      {Colour{Space::srgb, {0.5, 0.25, 1.0, 0.2}}, "#8040ff"},  // alpha is no part of it
      {Colour{Space::grey, {0.5, 1}}, "#808080"},
      {Colour{Space::other, {0.1, 0.2, 0.3, 0.4, 1}}, nullptr},  // e.g. CMYK
  };
  for (const auto& [colour, expected] : table) {
    SCOPED_TRACE(expected.dump());
    store.eventCalendars = {{"c", "Coloured", std::nullopt, colour, eventEntityMask}};
    const Json got = answer(bridgeStore, {{"v", 1}, {"op", "lists"}})["calendars"][0];
    EXPECT_EQ(got.value("color", Json()), expected);
  }
}

TEST_P(ListsTest, EmptiesTheHalfWithoutFullAccessAndCapsAt100) {
  store.status[EntityType::reminder] = 3;
  store.status[EntityType::event] = 2;
  for (int i = 0; i < 150; ++i) {
    store.reminderLists.push_back(list(std::string("l").append(std::to_string(i)), "List"));
    store.eventCalendars.push_back(list(std::string("c").append(std::to_string(i)), "Calendar"));
  }
  Json got = answer(bridgeStore, {{"v", 1}, {"op", "lists"}});
  ASSERT_EQ(got["lists"].size(), 100U);
  EXPECT_EQ(got["lists"][99]["id"], "l99");
  EXPECT_EQ(got["calendars"], Json::array());
  for (const Json& item : got["lists"]) EXPECT_FALSE(item.contains("default"));

  store.status[EntityType::reminder] = 4;
  got = answer(bridgeStore, {{"v", 1}, {"op", "lists"}});
  EXPECT_EQ(got, (Json{{"v", 1}, {"ok", true}, {"lists", Json::array()},
                       {"calendars", Json::array()}}));
}

}  // namespace
}  // namespace halvik::bridge
