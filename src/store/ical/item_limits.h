// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>

#include <libical/ical.h>

namespace halvik::store {

// What one item file may cost a reader. A file past any bound is passed over like one that
// does not parse, so that one file from an invitation or a sync can never stall an answer
// or swamp the machine; the other files are answered as always.
//
// The bounds leave a wide margin over real calendars. Measured: a daily event over ten
// years is one rule of 3,650 steps; an event with 520 overrides, each with a long
// description, is 0.5 MB of short lines; descriptions and inline attachments come folded
// into lines of 75 bytes. The parser's cost grows with the square of a line's length
// (1 MB unbroken: half a second), and expanding a rule costs about 10 microseconds a step.
struct ItemLimits {
  // Only the lines that reading uses are parsed (see usedLines); parsing them takes about
  // fifty times their size in memory and up to a second a MB when they are all short.
  std::size_t maxFileBytes = 4 << 20;
  // A to-do holds a title, notes, a due date and alarms, not the attachments that make
  // some events large; CalDAV servers keep notes to some kilobytes. And every to-do of the
  // store is read for every reminders answer (identifiers depend on all of them), within
  // the 15 s a fetch is given: a quarter of the events' bound keeps the worst a file can
  // cost to a quarter of a second.
  std::size_t maxTodoFileBytes = 1 << 20;
  // Between two line feeds, before unfolding: 256 KB parses in a few milliseconds.
  std::size_t maxLineBytes = 256 << 10;
  // BEGIN inside BEGIN: real files nest three deep (calendar, event, alarm); the parsed tree
  // is freed recursively, so deep nesting would run the stack out.
  int maxNesting = 16;
  // Recurrence steps for all rules of a file together, with each RDATE and EXDATE value:
  // thirty years of a daily event take 11,000.
  long maxExpansionSteps = 100000;
  // Of those, the steps of rules that only libical can expand (week numbers, days of the
  // year beside other days, other calendar scales and a few rarer shapes; see
  // RuleCandidates), some 10 microseconds each against tens of nanoseconds: a weekly rule
  // on two weekdays since 2016 takes this many.
  long maxLibrarySteps = 1000;
  // Changes of offset that the file's own time zone definitions may give, estimated from
  // their rules up to the last year the parser reaches (2582) and their RDATE values: a
  // zone with yearly rules since 1601 gives under 2,000.
  long maxZoneChanges = 20000;

  // The same bounds, with the to-do files' own size.
  ItemLimits forTodos() const {
    ItemLimits todos = *this;
    todos.maxFileBytes = maxFileBytes < maxTodoFileBytes ? maxFileBytes : maxTodoFileBytes;
    return todos;
  }
};

// The bounds a file's text can be held to before it is parsed: size, line length, nesting.
bool textWithinLimits(std::string_view text, const ItemLimits& limits);

// Whether every VTIMEZONE of a parsed file stays within `maxZoneChanges`, with observances
// that recur only yearly, as real zones do.
bool zonesWithinLimits(icalcomponent* calendar, const ItemLimits& limits);

}  // namespace halvik::store
