// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "bridge/bridge_harness.h"
#include "ical_fixture.h"

namespace halvik::testing {
namespace {

using namespace std::chrono_literals;

// Berlin's rules under a name no system knows, so that only this definition can resolve it.
const std::string ownBerlin =
    "BEGIN:VTIMEZONE\r\nTZID:Own Berlin\r\n"
    "BEGIN:STANDARD\r\nDTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
    "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
    "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";

// Wall times that the clocks show twice (the night of 2027-10-31 in Berlin, 2027-11-07 in
// New York) resolve to their first occurrence; those they skip (2027-03-28, 2027-03-14)
// are read with the offset from before the change, so they land an hour later.
struct Case {
  std::string time;  // a property's parameters and value, after its name
  const char* moment;
};
const Case cases[] = {
    {":20271031T023000", "2027-10-31T00:30:00Z"},  // floating, in the user's zone
    {";TZID=Europe/Berlin:20271031T023000", "2027-10-31T00:30:00Z"},
    {";TZID=Own Berlin:20271031T023000", "2027-10-31T00:30:00Z"},
    {";TZID=America/New_York:20271107T013000", "2027-11-07T05:30:00Z"},
    {":20270328T023000", "2027-03-28T01:30:00Z"},
    {";TZID=Europe/Berlin:20270328T023000", "2027-03-28T01:30:00Z"},
    {";TZID=Own Berlin:20270328T023000", "2027-03-28T01:30:00Z"},
    {";TZID=America/New_York:20270314T023000", "2027-03-14T07:30:00Z"},
    {";TZID=Own Berlin:20271031T033000", "2027-10-31T02:30:00Z"},  // plain times on those days
    {";TZID=Own Berlin:20270328T013000", "2027-03-28T00:30:00Z"},
};

// The C library settles a repeated hour by what it converted last, so each run converts a
// winter or a summer time of the user's zone first.
const char* const firstTimes[] = {":20270115T120000", ":20270715T120000"};

class ClockChangesTest : public ::testing::Test {
 protected:
  Json ask(const std::string& op, Json fields = Json::object()) {
    fields["v"] = 1;
    fields["op"] = op;
    store::IcalStore store{store::StoreRoot{folder.root()}, [] { return bridge::Moment{}; }};
    return answer(store, fields, bridge::Timeouts{5s, 5s}, store::IcalTimeZones{});
  }

  InTimeZone zone{"Europe/Berlin"};
  IcalFolder folder;
};

TEST_F(ClockChangesTest, EventTimesResolveByTheZonesRulesAlone) {
  for (const char* first : firstTimes) {
    SCOPED_TRACE(first);
    std::string body = ownBerlin + "BEGIN:VEVENT\r\nUID:first\r\nDTSTART" + first + "\r\nEND:VEVENT\r\n";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      body += "BEGIN:VEVENT\r\nUID:" + std::to_string(i) + "\r\nDTSTART" + cases[i].time + "\r\nEND:VEVENT\r\n";
    }
    folder.event("changes.ics", body);
    std::map<std::string, std::string> starts;
    for (const auto& [from, to] : {std::pair{"2027-03-01T00:00:00Z", "2027-03-31T00:00:00Z"},
                                   std::pair{"2027-10-20T00:00:00Z", "2027-11-15T00:00:00Z"}}) {
      const Json got = ask("events", {{"from", from}, {"to", to}});
      for (const Json& e : got["events"]) starts[e["id"].get<std::string>()] = e["start"].get<std::string>();
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(cases[i].time);
      EXPECT_EQ(starts[std::to_string(i)], cases[i].moment);
    }
  }
}

TEST_F(ClockChangesTest, DueTimesResolveByTheSameRules) {
  for (const char* first : firstTimes) {
    SCOPED_TRACE(first);
    // Files are read in the order of their names, and their dues converted in that order.
    folder.todo("0.ics", "BEGIN:VTODO\r\nUID:first\r\nDUE" + std::string(first) + "\r\nEND:VTODO\r\n");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      folder.todo(std::to_string(i + 1) + ".ics", ownBerlin + "BEGIN:VTODO\r\nUID:" + std::to_string(i) +
                                                      "\r\nDUE" + cases[i].time + "\r\nEND:VTODO\r\n");
    }
    std::map<std::string, std::string> dues;
    const Json got = ask("reminders");
    for (const Json& r : got["reminders"]) dues[r["id"].get<std::string>()] = r["due"].get<std::string>();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(cases[i].time);
      EXPECT_EQ(dues[std::to_string(i)], cases[i].moment);
    }
  }
}

}  // namespace
}  // namespace halvik::testing
