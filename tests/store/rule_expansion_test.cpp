// SPDX-License-Identifier: MIT
#include <random>

#include <gtest/gtest.h>

#include "bridge/bridge_harness.h"
#include "ical_fixture.h"
#include "store/ical/rule_candidates.h"
#include "store/ical/rule_expansion.h"
#include "store/zones/system_zones.h"

namespace halvik::testing {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Checks rule expansion in two ways. A table of hand-worked rules goes through a complete
// IcalStore, from an event file to the answer to an events request. Then random rules are expanded
// twice from the same start and step budget: once by expandRule, which feeds a StartsBetween sink,
// and once by a plain walk over libical's iterator that serves as the reference. The two must
// agree on the starts and on the steps left, or on having overspent. Rule texts come from a fixed
// seed, so a failing rule can be met again.
bridge::Moment fixedNow() { return sys_days(2026y / 12 / 15) + 12h; }

// Narrowing parts, COUNT and UNTIL are applied candidate by candidate by the store itself,
// so they are checked here against what the rules say.
TEST(RuleExpansion, NarrowingPartsCountAndUntilGiveTheRuleSOccurrences) {
  const struct {
    // A whole DTSTART line with its parameters, so a row also chooses between UTC, zoned and
    // date-only starts.
    const char* start;
    const char* rule;
    // UTC moments inside the window only. A start that is off the rule is listed but does not use
    // up COUNT: the last row has COUNT=2 yet three starts, and the BYMONTHDAY=-1 row has its
    // second counted one on 31 March, past the window.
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
  // The date row depends on this: 2 March begins at midnight in Berlin, an hour ahead of UTC in
  // winter, hence 2026-03-01T23:00:00Z.
  InTimeZone zone{"Europe/Berlin"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    // A new folder for each row, since every row writes the same file name and UID.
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

// The expansion as it was first written, candidate by candidate through libical's iterator,
// with every moment worked out: what the arithmetic and its shortcuts must give exactly,
// down to the steps spent.
struct Expanded {
  std::vector<std::string> starts;
  long left = 0;
  bool overspent = false;
};

// libical returns a pointer into a buffer it reuses, so the text is copied into a string at once.
std::string wallText(const icaltimetype& t) { return icaltime_as_ical_string(t); }

// Takes the rule by value because it strips the narrowing parts, COUNT and UNTIL from it before
// libical sees it, and then applies them by hand to each candidate.
Expanded candidateByCandidate(icalrecurrencetype rule, const store::StatedTime& start, bridge::Moment to, long steps) {
  Expanded out;
  store::ExpansionBudget budget(steps);
  icalrecurrencetype narrowing;
  store::takeNarrowingParts(rule, narrowing);
  // An absent list lets every value through, which is why a list without entries must be told
  // apart from one without a match. The size is checked too, because a completely filled array has
  // no end marker.
  const auto listed = [](const short* values, std::size_t size, int value) {
    bool any = false;
    for (std::size_t i = 0; i < size && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
      any = true;
      if (values[i] == value) return true;
    }
    return !any;
  };
  // As above, but negative entries count from the end: -1 in a month of 28 days is 28 + 1 - 1 =
  // 28.
  const auto listedBack = [](const short* values, std::size_t size, int value, int length) {
    bool any = false;
    for (std::size_t i = 0; i < size && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
      any = true;
      if ((values[i] < 0 ? length + 1 + values[i] : values[i]) == value) return true;
    }
    return !any;
  };
  const auto passes = [&](const icaltimetype& t) {
    // Without a BYDAY list any weekday passes. Only plain weekdays can match here; an entry with a
    // position, such as 2MO, does not.
    bool weekday = narrowing.by_day[0] == ICAL_RECURRENCE_ARRAY_MAX;
    for (std::size_t i = 0; i < ICAL_BY_DAY_SIZE && narrowing.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
      weekday = weekday || (icalrecurrencetype_day_position(narrowing.by_day[i]) == 0 &&
                            static_cast<int>(icalrecurrencetype_day_day_of_week(narrowing.by_day[i])) == icaltime_day_of_week(t));
    }
    return weekday && listed(narrowing.by_month, ICAL_BY_MONTH_SIZE, t.month) &&
           listedBack(narrowing.by_month_day, ICAL_BY_MONTHDAY_SIZE, t.day, icaltime_days_in_month(t.month, t.year)) &&
           listedBack(narrowing.by_year_day, ICAL_BY_YEARDAY_SIZE, icaltime_day_of_year(t), icaltime_days_in_year(t.year)) &&
           listed(narrowing.by_hour, ICAL_BY_HOUR_SIZE, t.hour) && listed(narrowing.by_minute, ICAL_BY_MINUTE_SIZE, t.minute) &&
           listed(narrowing.by_second, ICAL_BY_SECOND_SIZE, t.second);
  };
  // COUNT has to count what passes the narrowing, not what the iterator yields. For
  // FREQ=DAILY;BYDAY=MO,WE;COUNT=3 from Monday 2 March, an iterator counting for itself would stop
  // after the 2nd, 3rd and 4th, leaving two occurrences instead of three.
  const int count = rule.count;
  const icaltimetype until = rule.until;
  rule.count = 0;
  rule.until = icaltime_null_time();
  // UNTIL is inclusive, so only a strictly later instance is past it. A date is compared with the
  // instance's own calendar day, a UTC time as a moment, and a time without a zone as a wall time.
  const auto pastUntil = [&](const store::StatedTime& instance) {
    if (icaltime_is_null_time(until)) return false;
    if (until.is_date) return icaltime_compare_date_only(instance.time, until) > 0;
    if (icaltime_is_utc(until)) {
      store::StatedTime end;
      end.time = until;
      end.time.zone = nullptr;
      end.kind = store::StatedTime::Kind::utc;
      return store::toMoment(instance) > store::toMoment(end);
    }
    icaltimetype wall = until;
    wall.zone = nullptr;
    return icaltime_compare(instance.time, wall) > 0;
  };
  icalrecur_iterator* it = icalrecur_iterator_new(rule, start.time);
  int kept = 0;
  icaltimetype previous = start.time;
  while (it != nullptr) {
    const icaltimetype next = icalrecur_iterator_next(it);
    if (icaltime_is_null_time(next)) {
      // COUNT and UNTIL were cleared, so a null time means libical found nothing further. That
      // costs the whole remaining budget, and expandRule has to charge the same.
      budget.spendAll();
      break;
    }
    const long months = (next.year - previous.year) * 12L + (next.month - previous.month);
    // A jump over empty periods is charged for each period skipped. Monthly from 31 January to 31
    // March is 2 steps, or 1 with INTERVAL=2; yearly from 29 February 2024 to the same day in 2028
    // is 48 / 12 = 4. Two candidates in one month give 0, which is raised to 1.
    const long periods = rule.freq == ICAL_MONTHLY_RECURRENCE ? months : rule.freq == ICAL_YEARLY_RECURRENCE ? months / 12 : 1;
    if (!budget.spend(std::max(1L, periods / std::max<long>(1, rule.interval)))) break;
    previous = next;
    const store::StatedTime instance = store::withTime(start, next);
    // Tested after the step is spent and before the narrowing: candidates come in order, so one
    // beyond the end stops the walk even if it would have been filtered out, and it still costs
    // its step.
    if (pastUntil(instance) || store::toMoment(instance) >= to) break;
    if (!passes(next)) continue;
    out.starts.push_back(wallText(next));
    // A count of 0 means the rule has no COUNT.
    if (count > 0 && ++kept == count) break;
  }
  if (it != nullptr) icalrecur_iterator_free(it);
  out.left = budget.left();
  out.overspent = budget.overspent();
  return out;
}

// Takes the starts in a range of wall times, up to a number of them, as the reading of a
// file takes those that can reach the window and the earliest.
class StartsBetween : public store::StartSink {
 public:
  StartsBetween(local_seconds from, local_seconds to, std::size_t most) : from_(from), to_(to), most_(most) {}
  // The range is half-open, and nothing more is wanted once the set number has been taken.
  bool wants(local_seconds wall) override { return wall >= from_ && wall < to_ && taken.size() < most_; }
  void add(local_seconds wall, long) override {
    icaltimetype t = icalTimeOf(wall);
    // Marks dates as such so that they are written without a time of day, the form the reference's
    // starts have.
    t.is_date = date_;
    taken.push_back(wallText(t));
  }
  // Leaves out the lower bound on purpose: a time before the range can still be followed by starts
  // inside it.
  bool wantsAnyFrom(local_seconds wall) override { return wall < to_ && taken.size() < most_; }
  std::vector<std::string> taken;
  bool date_ = false;

 private:
  local_seconds from_, to_;
  std::size_t most_;
};

TEST(RuleExpansion, GivesTheStartsAndSpendsTheStepsOfExpandingCandidateByCandidate) {
  InTimeZone zone{"Europe/Berlin"};
  store::prepareZones();
  // Each pick draws from the same sequence, so adding or moving one changes every rule after it.
  std::mt19937 random(20261216);
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  const char* const frequencies[] = {"SECONDLY", "MINUTELY", "HOURLY", "DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
  const char* const narrowing[] = {";BYMONTH=2,3", ";BYMONTHDAY=1,-1,15", ";BYDAY=MO,FR", ";BYHOUR=9,10", ";BYMINUTE=0,30",
                                   ";BYSECOND=0,1", ";BYYEARDAY=60,-1"};
  // The blank end appears twice, so a quarter of the rules run on until the window's end or the
  // budget stops them.
  const char* const ends[] = {"", "", ";COUNT=7", ";COUNT=400", ";COUNT=2500", ";UNTIL=20270101T120000Z",
                              ";UNTIL=20261120", ";UNTIL=20261201T093000"};
  int compared = 0;
  for (int i = 0; i < 600; ++i) {
    const std::string freq = frequencies[pick(7)];
    std::string ruleText = "FREQ=" + freq;
    if (pick(3) == 0) ruleText.append(";INTERVAL=").append(std::to_string(1 + pick(4)));
    for (int n = pick(3); n > 0; --n) ruleText += narrowing[pick(7)];
    if (freq == "WEEKLY" && pick(2) == 0) ruleText += ";BYDAY=TU,SA";
    if ((freq == "MONTHLY" || freq == "YEARLY") && pick(2) == 0) ruleText += ";BYDAY=-1FR,2MO";
    ruleText += ends[pick(8)];
    icalrecurrencetype rule = icalrecurrencetype_from_string(ruleText.c_str());
    // libical gives back no frequency for a text it refuses.
    if (rule.freq == ICAL_NO_RECURRENCE) continue;
    // Starts in UTC, in a zone with clock changes, floating and on dates.
    const int kind = pick(4);
    // Date starts are tried only with frequencies of a day or longer, as a date has no time of day
    // to step through.
    const bool date = kind == 3 && (freq == "DAILY" || freq == "WEEKLY" || freq == "MONTHLY" || freq == "YEARLY");
    if (kind == 3 && !date) continue;
    icaltimetype t = icaltime_null_time();
    t.year = 2025 + pick(2);
    t.month = 1 + pick(12);
    // Stops at 28 so that the day exists in every month.
    t.day = 1 + pick(28);
    if (date) {
      t.is_date = 1;
    } else {
      t.hour = pick(24);
      t.minute = pick(4) * 15;
      t.second = pick(2) * 30;
    }
    store::StatedTime start{t, store::StatedTime::Kind::floating, nullptr, ""};
    if (date) start.kind = store::StatedTime::Kind::date;
    if (kind == 0) start.kind = store::StatedTime::Kind::utc;
    if (kind == 1) {
      start.kind = store::StatedTime::Kind::zoned;
      start.zone = store::systemZone("Europe/Berlin");
      start.tzid = "Europe/Berlin";
    }
    // Only rules the arithmetic takes on are compared: libical's own cost more steps.
    icalrecurrencetype handedOver = rule, narrowed;
    store::takeNarrowingParts(handedOver, narrowed);
    handedOver.count = 0;
    handedOver.until = icaltime_null_time();
    auto candidates = store::RuleCandidates::of(handedOver, t);
    if (!candidates || !candidates->next(60)) continue;  // libical takes seconds to find none
    const local_seconds startWall = local_days(year(t.year) / t.month / t.day) + hours(t.hour) + minutes(t.minute) + seconds(t.second);
    // The range opens up to 959 hours after the start and lasts 1 to 720 hours, so it may open
    // before or after the end of the expansion.
    const local_seconds takeFrom = startWall + hours(pick(24 * 40)), takeTo = takeFrom + hours(1 + pick(24 * 30));
    // Reads the wall time as if it were UTC. The shift against the start's zone does no harm,
    // since both expansions get the same end.
    const bridge::Moment to = bridge::Moment(sys_seconds((startWall + hours(pick(24 * 60 * (1 + pick(12))))).time_since_epoch()));
    // libical takes some microseconds a step: budgets are kept small here.
    const long steps = 1 + pick(3000);
    SCOPED_TRACE(ruleText + " from " + wallText(t) + " kind " + std::to_string(kind) + " steps " + std::to_string(steps));
    const Expanded expected = candidateByCandidate(rule, start, to, steps);

    store::WallMoments moments(start);
    store::ExpansionBudget budget(steps);
    // A small limit lets the sink fill up early, while the steps spent must still be those of the
    // full walk.
    const std::size_t most = 1 + pick(40);
    StartsBetween sink(takeFrom, takeTo, most);
    sink.date_ = date;
    store::expandRule(rule, start, moments, to, budget, sink);
    ++compared;
    ASSERT_EQ(budget.overspent(), expected.overspent);
    // Once the budget is overspent, only that fact has to agree; the steps left and the starts are
    // not compared.
    if (!expected.overspent) {
      EXPECT_EQ(budget.left(), expected.left);
    }
    std::vector<std::string> wanted;
    for (const std::string& s : expected.starts) {
      icaltimetype w = icaltime_from_string(s.c_str());
      const local_seconds wall = local_days(year(w.year) / w.month / w.day) + hours(w.hour) + minutes(w.minute) + seconds(w.second);
      // The reference collects every start, so the sink's range and limit are applied to its list
      // afterwards.
      if (wall >= takeFrom && wall < takeTo && wanted.size() < most) wanted.push_back(s);
    }
    if (!expected.overspent) {
      EXPECT_EQ(sink.taken, wanted);
    }
    // EXPECT does not leave the loop, so this stops at the first rule that differs, the one named
    // in the trace.
    if (::testing::Test::HasFailure()) break;
  }
  // Many random rules are skipped above; this keeps the test from passing with hardly any
  // compared.
  EXPECT_GT(compared, 400);
}

}  // namespace
}  // namespace halvik::testing
