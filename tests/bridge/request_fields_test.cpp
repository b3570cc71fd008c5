// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <random>

#include "bridge/failure.h"
#include "bridge/identifiers.h"
#include "bridge/moments.h"
#include "bridge_harness.h"

namespace halvik::bridge {
namespace {

using namespace std::chrono;

// Checks how single request fields are read and how moments are written back: date() and isoOut()
// for moments, dayFormat() for days in the system time zone, isId() and ids() for identifiers, and
// chosenCalendars() for turning ids into the store's calendars. This helper sends a value through
// date() and then isoOut(), so a table can compare plain text, with no value standing for a
// refused one. The round-trip loops use the reader and the writers to check each other.
std::optional<std::string> dateText(const Json& value) {
  const auto moment = date("at", Json{{"at", value}});
  if (!moment) return std::nullopt;
  return isoOut(*moment);
}

TEST(Date, ReadsInternetDateTimesWithAZone) {
  // An offset is subtracted to reach UTC: 00:30 at -02:30 is 03:00Z. A zone and seconds are
  // required, and so is the colon in the offset.
  const std::pair<Json, std::optional<std::string>> table[] = {
      {"2026-11-22T09:30:00Z", "2026-11-22T09:30:00Z"},
      {"2026-11-22T09:30:00.250+01:00", "2026-11-22T08:30:00Z"},
      {"2026-11-22T00:30:00-02:30", "2026-11-22T03:00:00Z"},
      {"2024-02-29T23:59:59.999999999Z", "2024-02-29T23:59:59Z"},
      {"2026-11-22", std::nullopt},
      {"2026-11-22T09:30:00", std::nullopt},
      {"2026-11-22T09:30Z", std::nullopt},
      {"2026-11-22 09:30:00Z", std::nullopt},
      {"2026-02-30T09:30:00Z", std::nullopt},
      {"2026-11-22T24:00:00Z", std::nullopt},
      {"2026-11-22T09:30:00+0100", std::nullopt},
      {"2026-11-22T09:30:00.Z", std::nullopt},
      {"2026-11-22T09:30:00.00000000000000000000Z", std::nullopt},  // 41 characters
      {"", std::nullopt},
      {20261122, std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const auto& [value, expected] : table) {
    SCOPED_TRACE(value.dump());
    EXPECT_EQ(dateText(value), expected);
  }
  EXPECT_FALSE(date("at", Json::object()));
  // The table compares whole seconds, so this checks that the parsed moment itself still holds the
  // 250 ms.
  const auto moment = date("at", Json{{"at", "2026-11-22T09:30:00.250+01:00"}});
  EXPECT_EQ(moment->time_since_epoch() % seconds(1), milliseconds(250));
  EXPECT_TRUE(date("at", Json{{"at", "2026-11-22T09:30:00.000000000000000000Z"}}));  // 40
}

TEST(Date, IsoOutDropsFractionsAndWritesUtc) {
  // Half a second before the epoch. Rounding toward zero would give 1970-01-01T00:00:00Z, so the
  // writer has to round down.
  const Moment before1970 = sys_days(1969y / 12 / 31) + hours(23) + minutes(59) + seconds(59) +
                            milliseconds(500);
  EXPECT_EQ(isoOut(before1970), "1969-12-31T23:59:59Z");
  EXPECT_EQ(isoOut(sys_days(2026y / 3 / 5)), "2026-03-05T00:00:00Z");
  EXPECT_EQ(isoOut(sys_days(0y / 1 / 1)), "0000-01-01T00:00:00Z");
  EXPECT_EQ(isoOut(sys_days(9999y / 12 / 31) + hours(23) + minutes(59) + seconds(59)),
            "9999-12-31T23:59:59Z");
  EXPECT_EQ(isoOut(sys_days(10000y / 1 / 1)), "10000-01-01T00:00:00Z");
  EXPECT_EQ(isoOut(sys_days(-1y / 12 / 31)), "-001-12-31T00:00:00Z");
  // Every field at every width reads back as the whole second it was written from.
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    // The modulus is 3652059 days in microseconds. Counted from year 0, that keeps the moments
    // before the end of year 9998, so each year has four digits.
    const Moment moment = sys_days(0y / 1 / 1) +
                          microseconds(static_cast<long long>(random() % 315537897600000000ULL));
    ASSERT_EQ(parseInternetDateTime(isoOut(moment)), floor<seconds>(moment)) << isoOut(moment);
  }
}

TEST(Date, DayFormatUsesTheSystemTimeZone) {
  // 23:30 UTC is already 00:30 on the 6th in Berlin but still 18:30 on the 5th in New York.
  const Moment lateUtc = sys_days(2026y / 3 / 5) + hours(23) + minutes(30);
  {
    testing::InTimeZone zone("Europe/Berlin");
    EXPECT_EQ(dayFormat(lateUtc), "2026-03-06");
  }
  {
    testing::InTimeZone zone("America/New_York");
    EXPECT_EQ(dayFormat(lateUtc), "2026-03-05");
  }
  // Stays in force to the end of the test. The loop below needs it, because it formats midnight
  // UTC as a local day and reads it back with a Z.
  testing::InTimeZone utc("UTC");
  EXPECT_EQ(dayFormat(sys_days(0y / 1 / 1)), "0000-01-01");
  EXPECT_EQ(dayFormat(sys_days(9999y / 12 / 31)), "9999-12-31");
  EXPECT_EQ(dayFormat(sys_days(10000y / 1 / 1)), "10000-01-01");
  EXPECT_EQ(dayFormat(sys_days(-1y / 12 / 31)), "-001-12-31");
  // Every day of four centuries reads back as itself.
  for (sys_days day = sys_days(1900y / 1 / 1); day < sys_days(2300y / 1 / 1); day += days(1)) {
    ASSERT_EQ(date("at", Json{{"at", dayFormat(day) + "T00:00:00Z"}}), Moment(day)) << dayFormat(day);
  }
}

TEST(Identifiers, IsIdFollowsTheIdentifierRule) {
  // An id has 1 to 255 bytes of printable ASCII, without space, double quote, backslash or
  // vertical bar.
  const std::pair<std::string, bool> table[] = {
      {"A", true},
      {std::string(255, 'x'), true},
      {"!#$%&'()*+,-./0-9:;<=>?@[]^_`{}~", true},
      {std::string(256, 'x'), false},
      {"", false},
      {"a|b", false},
      {"a\\b", false},
      {"a\"b", false},
      {"a b", false},
      {"caf\xC3\xA9", false},
      {"tab\t", false},
      {"\x7F", false},
  };
  for (const auto& [text, expected] : table) {
    SCOPED_TRACE(text);
    EXPECT_EQ(isId(text), expected);
  }
}

TEST(Identifiers, IdsReadsListsOrFailsWithOneMessage) {
  Json forty = Json::array();
  for (int i = 0; i < 40; ++i) forty.push_back("id-" + std::to_string(i));
  // An absent or null field gives no value, meaning no choice was made, while an empty array gives
  // an empty list, a choice of nothing. Order and duplicates are kept here; chosenCalendars() is
  // what settles them.
  EXPECT_FALSE(ids("lists", Json::object()));
  EXPECT_FALSE(ids("lists", Json{{"lists", nullptr}}));
  EXPECT_EQ(ids("lists", Json{{"lists", Json::array()}}), std::vector<std::string>{});
  EXPECT_EQ(ids("lists", Json{{"lists", forty}})->size(), 40U);
  EXPECT_EQ(ids("lists", Json{{"lists", {"b", "a", "b"}}}),
            (std::vector<std::string>{"b", "a", "b"}));

  Json fortyOne = forty;
  fortyOne.push_back("one-more");
  for (const Json& bad : {fortyOne, Json("a"), Json{1}, Json{"ok", 2}, Json{""}, Json{"a b"},
                          Json::object(), Json(true)}) {
    SCOPED_TRACE(bad.dump());
    try {
      ids("calendars", Json{{"calendars", bad}});
      // Reached when ids() did not throw; without it a wrongly accepted value would pass
      // unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code(), "bad-request");
      EXPECT_EQ(failure.message(), "calendars: at most 40 ids");
    }
  }
}

// No choice stays no choice. Otherwise the result follows the store's order, so three, one, one
// gives one, three. Unknown ids and ids in another case match nothing, and neither does a reminder
// list's id when event calendars are asked for.
TEST(Identifiers, ChosenCalendarsKeepTheStoreOrderOnce) {
  store::MemoryStore store;
  for (const char* id : {"one", "two", "three"}) {
    store.reminderLists.push_back({id, id, std::nullopt, std::nullopt, reminderEntityMask});
  }
  // Dereferences the choice, so it fits just the calls that pass a list of ids.
  const auto identifiersOf = [](const CalendarStore::CalendarChoice& chosen) {
    std::vector<std::string> identifiers;
    for (const Calendar& c : *chosen) identifiers.push_back(c.identifier);
    return identifiers;
  };
  using List = std::vector<std::string>;
  EXPECT_FALSE(chosenCalendars(store, EntityType::reminder, std::nullopt));
  EXPECT_EQ(identifiersOf(chosenCalendars(store, EntityType::reminder, List{"three", "one", "one"})),
            (List{"one", "three"}));
  EXPECT_EQ(identifiersOf(chosenCalendars(store, EntityType::reminder, List{"nope", "ONE"})),
            List{});
  EXPECT_EQ(identifiersOf(chosenCalendars(store, EntityType::reminder, List{})), List{});
  EXPECT_EQ(identifiersOf(chosenCalendars(store, EntityType::event, List{"one"})), List{});
}

}  // namespace
}  // namespace halvik::bridge
