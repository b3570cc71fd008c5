// SPDX-License-Identifier: MIT
#include "store/ical/event_occurrences.h"

#include <map>
#include <memory>
#include <set>
#include <tuple>

#include "store/ical/earliest_occurrences.h"
#include "store/ical/ical_items.h"
#include "store/ical/ical_time.h"
#include "store/ical/rule_expansion.h"
#include "store/ical/wall_moments.h"

namespace halvik::store {
namespace {

using bridge::Moment;
using namespace std::chrono;

std::optional<StatedTime> timeOf(icalcomponent* component, icalproperty_kind kind, icalcomponent* calendar) {
  return statedTime(icalcomponent_get_first_property(component, kind), calendar);
}

// How long each occurrence lasts: whole days for all-day events, else seconds.
struct Span {
  // Days are kept apart from seconds because a calendar day may last 23 or 25 hours where clocks
  // change. They are added to the date, and only then is the end turned into a moment.
  long long days = 0;
  seconds length{0};
};

// DTEND is used when it can be read, and DURATION only without it. An end before the start counts
// as no length at all.
Span spanOf(icalcomponent* event, const StatedTime& start, icalcomponent* calendar) {
  Span span;
  if (auto end = timeOf(event, ICAL_DTEND_PROPERTY, calendar)) {
    if (start.kind == StatedTime::Kind::date && end->kind == StatedTime::Kind::date) {
      // The end date is not itself covered: from 1 March to 3 March is 2 days.
      const auto days = sys_days(year_month_day(year(end->time.year), month(end->time.month), day(end->time.day))) -
                        sys_days(year_month_day(year(start.time.year), month(start.time.month), day(start.time.day)));
      span.days = std::max<long long>(days.count(), 0);
    } else {
      span.length = std::max(seconds(0), floor<seconds>(toMoment(*end) - toMoment(start)));
    }
    return span;
  }
  if (icalproperty* duration = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
    const icaldurationtype d = icalproperty_get_duration(duration);
    if (start.kind == StatedTime::Kind::date) {
      span.days = static_cast<long long>(d.weeks) * 7 + d.days;
    } else {
      span.length = seconds(std::max(icaldurationtype_as_int(d), 0));
    }
    return span;
  }
  // Without either, a day-long event lasts its day and a timed one takes no time.
  if (start.kind == StatedTime::Kind::date) span.days = 1;
  return span;
}

// The window includes `from` but not `to`. An event from 9:00 to 10:00 is outside a window that
// opens at 10:00, while one that takes no time and stands at 10:00 is inside it.
bool overlaps(Moment start, Moment end, Moment from, Moment to) {
  if (start >= to) return false;
  return end > from || (end == start && start >= from);
}

// The moments of times of one kind and zone, one converter each for a file's reading.
class MomentsByZone {
 public:
  // The converter is owned through a pointer in the map, so the reference stays good while other
  // zones are added. Zones are told apart by address, not by their rules.
  WallMoments& of(const StatedTime& like) {
    std::unique_ptr<WallMoments>& moments = byZone_[{like.kind, like.zone}];
    if (!moments) moments = std::make_unique<WallMoments>(like);
    return *moments;
  }

 private:
  std::map<std::pair<StatedTime::Kind, icaltimezone*>, std::unique_ptr<WallMoments>> byZone_;
};

// One event's starts, from its DTSTART, rules and RDATEs, turned into occurrences and
// offered to the file's earliest: those in the window, not excluded, not overridden, and
// not given before by the same event.
class EventStarts : public StartSink {
 public:
  struct Filters {
    std::set<Moment> excluded, overridden;
  };
  // The span, filters, converter and kept occurrences are held by reference and must outlive this
  // object.
  EventStarts(EarliestOccurrences& kept, WallMoments& moments, const Span& span, bool allDay, Moment from, Moment to,
              const Filters& filters, int event)
      : kept_(kept), moments_(moments), span_(span), allDay_(allDay), from_(from), to_(to), filters_(filters),
        event_(event) {}

  void setSource(int source) { source_ = source; }

  // Rule candidates are wall times in the start's own zone; their moments lie within the
  // zone's offsets of them.
  bool wants(local_seconds wall) override {
    // Reading the wall time as UTC and taking off the zone's extreme offsets brackets the real
    // moment without converting it. With offsets of 1 to 2 hours, 09:00 on the wall lies between
    // 07:00 and 08:00 UTC. This may let through a candidate that `offer` later refuses, but does
    // not turn away one that belongs.
    const sys_seconds asIfUtc(wall.time_since_epoch());
    const Moment earliestStart = asIfUtc - moments_.greatestOffset();
    const Moment latestEnd = allDay_ ? asIfUtc + days(span_.days) - moments_.leastOffset()
                                     : asIfUtc - moments_.leastOffset() + span_.length;
    // An end equal to `from_` is let through, since an occurrence that takes no time may stand
    // exactly there.
    if (earliestStart >= to_ || latestEnd < from_) return false;
    if (kept_.couldTake(earliestStart)) return true;
    kept_.passedOver();
    return false;
  }

  // The end is not tested here: a candidate that ends before the window says nothing about later
  // ones. Once this is false it stays false for later wall times, because their earliest starts
  // only grow and the latest start held in a full heap never does.
  bool wantsAnyFrom(local_seconds wall) override {
    const Moment earliestStart = sys_seconds(wall.time_since_epoch()) - moments_.greatestOffset();
    if (earliestStart >= to_) return false;
    if (kept_.couldTake(earliestStart)) return true;
    kept_.passedOver();
    return false;
  }

  void add(local_seconds wall, long position) override {
    const Moment start = moments_.at(wall);
    // An all-day end is converted from its own wall time, so it falls on the right day across a
    // clock change. A timed end is elapsed time after the start.
    const Moment end = allDay_ ? Moment(moments_.at(wall + days(span_.days))) : start + span_.length;
    offer(start, end, position);
  }

  // A start as the file states it: DTSTART, or an RDATE with its own zone.
  void addStated(const StatedTime& stated, long position) {
    if (stated.kind != StatedTime::Kind::date) {
      const Moment at = toMoment(stated);
      offer(at, at + span_.length, position);
      return;
    }
    icaltimetype last = stated.time;
    // The adjustment carries over month ends: 31 January and 1 day gives 1 February.
    icaltime_adjust(&last, static_cast<int>(span_.days), 0, 0, 0);
    offer(toMoment(stated), toMoment(withTime(stated, last)), position);
  }

 private:
  // The exact test that every start passes through. The window and the filters come before
  // `couldTake`, so that a start which is no part of the answer does not mark it incomplete.
  void offer(Moment start, Moment end, long position) {
    if (!overlaps(start, end, from_, to_) || filters_.excluded.count(start) != 0 ||
        filters_.overridden.count(start) != 0) {
      return;
    }
    if (!kept_.couldTake(start)) {
      kept_.passedOver();
      return;
    }
    // A rule usually gives DTSTART again after `addStated` has offered it; the one already held
    // stays.
    if (!kept_.holds(event_, start)) kept_.add({start, end, {event_, source_, position}});
  }

  EarliestOccurrences& kept_;
  WallMoments& moments_;
  const Span& span_;
  bool allDay_;
  Moment from_, to_;
  const Filters& filters_;
  int event_;
  int source_ = 0;
};

// Reads a file's events into `kept`, paying for their recurrences from `budget`.
class EventReading {
 public:
  EventReading(icalcomponent* calendar, const ItemSource& source, Moment from, Moment to, const ItemLimits& limits,
               std::size_t maxEvents)
      : calendar_(calendar), source_(source), from_(from), to_(to),
        budget_(limits.maxExpansionSteps, limits.maxLibrarySteps), kept_(maxEvents) {}

  std::optional<FileEvents> read() {
    // Overrides first: the instances they replace are left out of their master's expansion.
    std::map<std::string, std::set<Moment>> overridden;
    for (icalcomponent* c = icalcomponent_get_first_component(calendar_, ICAL_VEVENT_COMPONENT);
         c != nullptr; c = icalcomponent_get_next_component(calendar_, ICAL_VEVENT_COMPONENT)) {
      const auto recurrenceId = timeOf(c, ICAL_RECURRENCEID_PROPERTY, calendar_);
      if (!recurrenceId) continue;
      // The replaced moment is noted even when the override itself falls outside the window.
      // Otherwise an instance moved to next month would still show at its old time. Comparing
      // moments also lets the override state its time in another zone than its master.
      overridden[itemIdentifier(c, source_)].insert(toMoment(*recurrenceId));
      addEvent(c, {});
    }
    for (icalcomponent* c = icalcomponent_get_first_component(calendar_, ICAL_VEVENT_COMPONENT);
         c != nullptr; c = icalcomponent_get_next_component(calendar_, ICAL_VEVENT_COMPONENT)) {
      if (icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY) != nullptr) continue;
      addEvent(c, overridden[itemIdentifier(c, source_)]);
    }
    // Occurrences found before the budget ran out are dropped, so a partial reading is not taken
    // for an answer.
    if (budget_.overspent()) return std::nullopt;
    return answer();
  }

 private:
  void addEvent(icalcomponent* event, const std::set<Moment>& overridden) {
    const auto start = timeOf(event, ICAL_DTSTART_PROPERTY, calendar_);
    if (!start) return;
    const Span span = spanOf(event, *start, calendar_);
    const bool allDay = start->kind == StatedTime::Kind::date;
    // The index is both the event's place in `events_` and the first part of its occurrences'
    // order, so it is taken before the event is appended.
    const int index = static_cast<int>(events_.size());
    events_.emplace_back(event, allDay);
    EventStarts::Filters filters{{}, overridden};
    const int rules = propertyCount(event, ICAL_RRULE_PROPERTY);
    const bool recurs = rules > 0 || icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY) != nullptr;
    if (recurs) {
      // Exclusions are gathered before any start is offered, because `offer` checks them at once
      // and nothing is taken back later. Each one costs a step of the budget.
      for (icalproperty* exdate = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY);
           exdate != nullptr && budget_.spend(1); exdate = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
        if (auto stated = statedTime(exdate, calendar_)) filters.excluded.insert(toMoment(*stated));
      }
    }
    WallMoments& moments = moments_.of(*start);
    EventStarts starts(kept_, moments, span, allDay, from_, to_, filters, index);
    // DTSTART is offered as source 0 whether or not a rule would give it.
    starts.addStated(*start, 0);
    if (!recurs) return;
    // The start is the first occurrence of a rule: one that starts after the window has
    // nothing in it, and expanding rules is costly.
    int source = 1;
    if (toMoment(*start) < to_) {
      for (icalproperty* rule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
           rule != nullptr && !budget_.overspent(); rule = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
        starts.setSource(source++);
        expandRule(icalproperty_get_rrule(rule), *start, moments, to_, budget_, starts);
      }
    }
    // The number counts all rules, even when none was expanded: with two rules the RDATEs are
    // source 3 in any window.
    starts.setSource(1 + rules);
    long position = 0;
    for (icalproperty* rdate = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY);
         rdate != nullptr && budget_.spend(1); rdate = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
      if (auto stated = statedTime(rdate, calendar_)) starts.addStated(*stated, position);
      // The position advances past an RDATE that could not be read, so it remains the place in the
      // file.
      ++position;
    }
  }

  static int propertyCount(icalcomponent* component, icalproperty_kind kind) {
    int count = 0;
    for (icalproperty* p = icalcomponent_get_first_property(component, kind); p != nullptr;
         p = icalcomponent_get_next_property(component, kind)) {
      ++count;
    }
    return count;
  }

  // The kept occurrences as events, each event's own fields read once.
  FileEvents answer() {
    FileEvents file;
    file.complete = kept_.complete();
    std::map<int, bridge::Event> bodies;
    // This empties `kept_`, so an answer can be taken only once.
    for (const Occurrence& o : std::move(kept_).inReadingOrder()) {
      // `try_emplace` tells whether the event is met for the first time. Events with no occurrence
      // kept never have their fields read.
      auto [body, fresh] = bodies.try_emplace(o.order.event);
      if (fresh) body->second = eventBody(events_[o.order.event].first, source_, events_[o.order.event].second);
      bridge::Event& e = file.events.emplace_back(body->second);
      e.start = o.start;
      e.end = o.end;
    }
    return file;
  }

  // The calendar, its components and the source belong to the caller and must outlive the reading.
  icalcomponent* calendar_;
  const ItemSource& source_;
  Moment from_, to_;
  ExpansionBudget budget_;
  EarliestOccurrences kept_;
  MomentsByZone moments_;
  std::vector<std::pair<icalcomponent*, bool>> events_;  // each event read, and whether it is all-day
};

}  // namespace

std::optional<FileEvents> eventsWithinBudget(icalcomponent* calendar, const ItemSource& source, Moment from,
                                             Moment to, const ItemLimits& limits, std::size_t maxEvents) {
  return EventReading(calendar, source, from, to, limits, maxEvents).read();
}

std::vector<bridge::Event> eventsInCalendar(icalcomponent* calendar, const ItemSource& source, Moment from,
                                            Moment to, long maxExpansionSteps, std::size_t maxEvents) {
  ItemLimits limits;
  limits.maxExpansionSteps = maxExpansionSteps;
  auto file = eventsWithinBudget(calendar, source, from, to, limits, maxEvents);
  // The caller cannot tell an expansion over budget from a file without events, nor whether the
  // list is complete; `eventsWithinBudget` tells both.
  return file ? std::move(file->events) : std::vector<bridge::Event>{};
}

}  // namespace halvik::store
