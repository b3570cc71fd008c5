// SPDX-License-Identifier: MIT
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/ical/rule_candidates.h"

namespace halvik::testing {
namespace {

using namespace std::chrono;

std::string text(local_seconds t) {
  const local_days d = floor<days>(t);
  const year_month_day date(d);
  const hh_mm_ss<seconds> clock(t - d);
  char out[64];
  std::snprintf(out, sizeof out, "%04d%02u%02uT%02lld%02lld%02lld", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<long long>(clock.hours().count()), static_cast<long long>(clock.minutes().count()),
                static_cast<long long>(clock.seconds().count()));
  return out;
}

std::string text(const icaltimetype& t) {
  char out[64];
  std::snprintf(out, sizeof out, "%04d%02d%02dT%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return out;
}

// The first `count` candidates libical's iterator gives, up to its last year.
std::vector<std::string> libicalCandidates(const icalrecurrencetype& rule, const icaltimetype& start, std::size_t count) {
  std::vector<std::string> out;
  icalrecur_iterator* it = icalrecur_iterator_new(rule, start);
  if (it == nullptr) return out;
  while (out.size() < count) {
    const icaltimetype t = icalrecur_iterator_next(it);
    if (icaltime_is_null_time(t)) break;
    out.push_back(text(t));
  }
  icalrecur_iterator_free(it);
  return out;
}

// The first `count` candidates, each no more than `periods` periods after the one before.
std::vector<std::string> arithmeticCandidates(store::RuleCandidates candidates, std::size_t count, long periods) {
  std::vector<std::string> out;
  while (out.size() < count) {
    const auto t = candidates.next(periods);
    // libical stops at the end of 2582; the arithmetic goes on.
    if (!t || year_month_day(floor<days>(*t)).year() > year(2582)) break;
    out.push_back(text(*t));
  }
  return out;
}

// Rules as the expansion hands them over: only the parts that expand a rule of their
// frequency, COUNT and UNTIL taken out.
class RuleMaker {
 public:
  explicit RuleMaker(unsigned seed) : random_(seed) {}

  std::string rule(const std::string& freq) {
    std::string r = "FREQ=" + freq;
    if (pick(3) == 0) r += ";INTERVAL=" + std::to_string(1 + pick(pick(4) == 0 ? 12 : 3));
    const bool calendar = freq == "MONTHLY" || freq == "YEARLY";
    if (freq == "MINUTELY" || freq == "HOURLY" || freq == "DAILY" || freq == "WEEKLY" || calendar) {
      if (pick(3) == 0) r += ";BYSECOND=" + list(1 + pick(3), [&] { return std::to_string(pick(60)); });
    }
    if (freq == "HOURLY" || freq == "DAILY" || freq == "WEEKLY" || calendar) {
      if (pick(3) == 0) r += ";BYMINUTE=" + list(1 + pick(3), [&] { return std::to_string(pick(60)); });
    }
    if (freq == "DAILY" || freq == "WEEKLY" || calendar) {
      if (pick(3) == 0) r += ";BYHOUR=" + list(1 + pick(3), [&] { return std::to_string(pick(24)); });
    }
    if (freq == "WEEKLY") {
      if (pick(2) == 0) r += ";BYDAY=" + list(1 + pick(4), [&] { return weekday(); });
      if (pick(2) == 0) r += ";WKST=" + weekday();
    }
    if (calendar) {
      if (freq == "YEARLY" && pick(8) == 0) {
        // Days of the year stand alone.
        return r + ";BYYEARDAY=" + list(1 + pick(3), [&] { return std::to_string((pick(2) ? 1 : -1) * (1 + pick(366))); }) +
               (pick(4) == 0 ? ";BYSETPOS=" + std::to_string(1 + pick(3)) : "");
      }
      if (freq == "YEARLY" && pick(2) == 0) r += ";BYMONTH=" + list(1 + pick(3), [&] { return std::to_string(1 + pick(12)); });
      if (pick(2) == 0) {
        r += ";BYMONTHDAY=" + list(1 + pick(3), [&] { return std::to_string((pick(2) ? 1 : -1) * (1 + pick(31))); });
      }
      if (pick(2) == 0) {
        const int most = freq == "YEARLY" && r.find("BYMONTH=") == std::string::npos ? 53 : 5;
        r += ";BYDAY=" + list(1 + pick(3), [&] {
          if (pick(2) == 0) return weekday();
          std::string numbered = std::to_string((pick(2) ? 1 : -1) * (1 + pick(most)));
          return numbered.append(weekday());
        });
      }
      if (pick(4) == 0) r += ";BYSETPOS=" + list(1 + pick(2), [&] { return std::to_string((pick(2) ? 1 : -1) * (1 + pick(4))); });
    }
    return r;
  }

  icaltimetype start(bool date) {
    icaltimetype t = icaltime_null_time();
    t.year = 1990 + pick(60);
    t.month = 1 + pick(12);
    t.day = 1 + pick(icaltime_days_in_month(t.month, t.year));
    if (date) {
      t.is_date = 1;
    } else {
      t.hour = pick(24);
      t.minute = pick(60);
      t.second = pick(60);
    }
    return t;
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

 private:
  std::string weekday() {
    static const char* const names[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
    return names[pick(7)];
  }
  // Now and then with a value twice.
  template <typename Make>
  std::string list(int n, Make make) {
    std::string out = make();
    for (int i = 1; i < n; ++i) out.append(",").append(make());
    if (pick(8) == 0) out.append(",").append(out.substr(0, out.find(',')));
    return out;
  }
  std::mt19937 random_;
};

TEST(RuleCandidates, GiveWhatLibicalsIteratorGivesForEveryRuleTheyTakeOn) {
  RuleMaker maker(20261215);
  const char* const frequencies[] = {"SECONDLY", "MINUTELY", "HOURLY", "DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
  int taken = 0;
  for (int i = 0; i < 4000; ++i) {
    const std::string freq = frequencies[maker.pick(7)];
    const bool date = (freq == "DAILY" || freq == "WEEKLY" || freq == "MONTHLY" || freq == "YEARLY") && maker.pick(5) == 0;
    const std::string ruleText = maker.rule(freq);
    // Times of day listed for a date are left to libical.
    const bool listsTimes = ruleText.find(";BYHOUR") != std::string::npos ||
                            ruleText.find(";BYMINUTE") != std::string::npos ||
                            ruleText.find(";BYSECOND") != std::string::npos;
    if (date && listsTimes) continue;
    const icalrecurrencetype rule = icalrecurrencetype_from_string(ruleText.c_str());
    const icaltimetype start = maker.start(date);
    const auto candidates = store::RuleCandidates::of(rule, start);
    if (!candidates) continue;
    SCOPED_TRACE(ruleText + " from " + text(start) + (date ? " (date)" : ""));
    // libical searches for seconds before it finds that a rule matches nothing more (which
    // is why this exists): only rules that match often are compared here, and the empty
    // ones below.
    const std::vector<std::string> arithmetic = arithmeticCandidates(*candidates, 40, 60);
    if (arithmetic.size() < 40) continue;
    ++taken;
    EXPECT_EQ(arithmetic, libicalCandidates(rule, start, 40));
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(taken, 2000);
}

// Rules that match nothing, or not for decades, found as the iterator finds them.
TEST(RuleCandidates, FindNothingWhereTheRuleMatchesNothing) {
  const struct {
    const char* rule;
    const char* next;  // the first candidate after the start, or none
  } cases[] = {
      {"FREQ=MONTHLY;BYSETPOS=2", nullptr},  // one day a month: no second
      {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30", nullptr},
      {"FREQ=MONTHLY;BYMONTHDAY=1,2,3;BYDAY=2MO", nullptr},  // second Mondays fall on the 8th to the 14th
      {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29;INTERVAL=4", nullptr},  // 2027, 2031...: never a leap year
      {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29", "20280229T093000"},
      {"FREQ=YEARLY;BYMONTHDAY=13;BYDAY=FR", "20370313T093000"},  // Friday the 13th of the start's month
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    const icalrecurrencetype rule = icalrecurrencetype_from_string(c.rule);
    const icaltimetype start = icaltime_from_string("20270315T093000");
    auto candidates = store::RuleCandidates::of(rule, start);
    ASSERT_TRUE(candidates.has_value());
    // libical searches ahead when it is handed a rule, and refuses one that never matches.
    EXPECT_EQ(candidates->refused(), c.next == nullptr);
    const auto next = candidates->next(100000);
    if (c.next == nullptr) EXPECT_FALSE(next.has_value());
    else EXPECT_EQ(next ? text(*next) : "none", c.next);
  }
}

// The shapes calendars write are all taken on; the rarer ones are left to libical.
TEST(RuleCandidates, TakeOnTheRulesCalendarsWriteAndLeaveTheRest) {
  const struct {
    const char* rule;
    bool taken;
  } cases[] = {
      {"FREQ=DAILY", true},
      {"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE,FR;WKST=SU", true},
      {"FREQ=MONTHLY;BYDAY=-1FR", true},
      {"FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", true},
      {"FREQ=MONTHLY;BYMONTHDAY=1,15", true},
      {"FREQ=YEARLY;BYMONTH=11;BYDAY=4TH", true},
      {"FREQ=YEARLY", true},
      {"FREQ=SECONDLY", true},
      {"FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO", false},
      {"FREQ=YEARLY;BYYEARDAY=100,-1", true},
      {"FREQ=YEARLY;BYYEARDAY=100;BYMONTH=4", false},
      {"FREQ=WEEKLY;BYDAY=1MO", false},
      {"FREQ=DAILY;BYSETPOS=1", false},
      {"RSCALE=HEBREW;FREQ=YEARLY", false},
      {"FREQ=MINUTELY;BYSECOND=60", false},
  };
  const icaltimetype start = icaltime_from_string("20261103T093000");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    icalrecurrencetype rule = icalrecurrencetype_from_string(c.rule);
    EXPECT_EQ(store::RuleCandidates::of(rule, start).has_value(), c.taken);
    std::free(rule.rscale);  // the parser's copy of RSCALE is the caller's to free
  }
}

// libical gives up in 2582; the arithmetic does not, and an empty stretch costs it one
// step a period.
TEST(RuleCandidates, GoOnPastTheLibrarysLastYearAndSearchOnlyAsFarAsAsked) {
  auto yearly = *store::RuleCandidates::of(icalrecurrencetype_from_string("FREQ=YEARLY"), icaltime_from_string("25800704"));
  std::vector<std::string> years;
  for (int i = 0; i < 5; ++i) years.push_back(text(*yearly.next(1)).substr(0, 8));
  EXPECT_EQ(years, (std::vector<std::string>{"25800704", "25810704", "25820704", "25830704", "25840704"}));

  auto never = *store::RuleCandidates::of(icalrecurrencetype_from_string("FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30"),
                                          icaltime_from_string("20260101T090000"));
  EXPECT_FALSE(never.next(100000).has_value());  // to the year 9999 and no further
}

}  // namespace
}  // namespace halvik::testing
