// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "bridge/bridge_harness.h"
#include "ical_fixture.h"

namespace halvik::testing {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

bridge::Moment fixedNow() { return sys_days(2026y / 12 / 15) + 12h; }

// Narrowing parts, COUNT and UNTIL are applied candidate by candidate by the store itself,
// so they are checked here against what the rules say.
TEST(RuleExpansion, NarrowingPartsCountAndUntilGiveTheRuleSOccurrences) {
  const struct {
    const char* start;
    const char* rule;
    std::vector<std::string> starts;
  } cases[] = {  // the occurrences in the window, 2026-02-25 to 2026-03-25
      {"DTSTART:20260302T090000Z", "FREQ=DAILY;BYDAY=MO,WE;COUNT=3",
       {"2026-03-02T09:00:00Z", "2026-03-04T09:00:00Z", "2026-03-09T09:00:00Z"}},
      {"DTSTART:20260302T090000Z", "FREQ=HOURLY;BYHOUR=9,17;COUNT=3",
       {"2026-03-02T09:00:00Z", "2026-03-02T17:00:00Z", "2026-03-03T09:00:00Z"}},
      // Counted from the end of the month; the start is an occurrence even off the rule.
      {"DTSTART:20260226T090000Z", "FREQ=DAILY;BYMONTHDAY=-1;COUNT=2",
       {"2026-02-26T09:00:00Z", "2026-02-28T09:00:00Z"}},
      {"DTSTART:20260302T090000Z", "FREQ=WEEKLY;BYMONTH=3;UNTIL=20260316T090000Z",  // UNTIL is the last
       {"2026-03-02T09:00:00Z", "2026-03-09T09:00:00Z", "2026-03-16T09:00:00Z"}},
      {"DTSTART;TZID=Europe/Berlin:20260302T100000", "FREQ=DAILY;UNTIL=20260303T090000Z",
       {"2026-03-02T09:00:00Z", "2026-03-03T09:00:00Z"}},
      {"DTSTART;VALUE=DATE:20260302", "FREQ=DAILY;UNTIL=20260303",
       {"2026-03-01T23:00:00Z", "2026-03-02T23:00:00Z"}},
      {"DTSTART:20260227T090000Z", "FREQ=MONTHLY;BYMONTH=3;BYMONTHDAY=5,20;COUNT=2",
       {"2026-02-27T09:00:00Z", "2026-03-05T09:00:00Z", "2026-03-20T09:00:00Z"}},
  };
  InTimeZone zone{"Europe/Berlin"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    IcalFolder folder;
    folder.event("rule.ics", std::string("BEGIN:VEVENT\r\nUID:rule\r\n") + c.start + "\r\nRRULE:" + c.rule +
                                 "\r\nEND:VEVENT\r\n");
    store::IcalStore store{store::StoreRoot{folder.root()}, fixedNow};
    const Json got = answer(store, {{"v", 1}, {"op", "events"}, {"from", "2026-02-25T00:00:00Z"},
                                    {"to", "2026-03-25T00:00:00Z"}});
    std::vector<std::string> starts;
    for (const Json& e : got["events"]) starts.push_back(e["start"]);
    EXPECT_EQ(starts, c.starts);
  }
}

}  // namespace
}  // namespace halvik::testing
