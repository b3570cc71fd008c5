// SPDX-License-Identifier: MIT
#include "store/cache/item_records.h"

#include <cstdint>
#include <optional>

#include "store/cache/record_text.h"

namespace halvik::store {
namespace {

using bridge::Moment;

// Everything of an event but its times: the occurrences of one recurring event share it,
// and it is written once for a run of them.
void writeEventBody(RecordWriter& w, const bridge::Event& e) {
  // Naming every member here stops the build when the event gains one that this file does
  // not write yet.
  const auto& [eventIdentifier, calendarItemIdentifier, title, calendarIdentifier, start, end, allDay,
               location, url] = e;
  (void)start;
  (void)end;
  // readEventBody and skipEventBody take the fields in this same order; a change here has to be
  // made in both, and formatVersion raised with it.
  w.optionalText(eventIdentifier);
  w.text(calendarItemIdentifier);
  w.optionalText(title);
  w.optionalText(calendarIdentifier);
  w.flag(allDay);
  w.optionalText(location);
  w.optionalText(url);
}

// start and end are left alone: decodeEvents sets them for each occurrence.
void readEventBody(RecordReader& r, bridge::Event& e) {
  e.eventIdentifier = r.optionalText();
  e.calendarItemIdentifier = std::string(r.text());
  e.title = r.optionalText();
  e.calendarIdentifier = r.optionalText();
  e.allDay = r.flag();
  e.location = r.optionalText();
  e.url = r.optionalText();
}

// Passes over what writeEventBody wrote, checking it as readEventBody would.
void skipEventBody(RecordReader& r) {
  r.skipOptionalText();
  r.text();
  r.skipOptionalText();
  r.skipOptionalText();
  r.flag();
  r.skipOptionalText();
  r.skipOptionalText();
}

// Compares everything that writeEventBody writes. An event member missing here would be lost, as
// an event differing only in it would be written as a repeat of the one before.
bool sameBody(const bridge::Event& a, const bridge::Event& b) {
  return a.eventIdentifier == b.eventIdentifier && a.calendarItemIdentifier == b.calendarItemIdentifier &&
         a.title == b.title && a.calendarIdentifier == b.calendarIdentifier && a.allDay == b.allDay &&
         a.location == b.location && a.url == b.url;
}

void writeReminder(RecordWriter& w, const bridge::Reminder& r) {
  const auto& [identifier, title, calendarIdentifier, completed, completionDate, due, alarms] = r;
  w.text(identifier);
  w.optionalText(title);
  w.text(calendarIdentifier);
  w.flag(completed);
  w.moment(completionDate);
  w.flag(due.has_value());
  if (due) {
    const auto& [year, month, day, hour, minute, timeZone] = *due;
    // Each part has its own presence flag: 1 byte when absent, 9 when present. A due date with
    // year, month and day but no hour or minute takes 3 * 9 + 2 = 29 bytes here.
    for (const auto* part : {&year, &month, &day, &hour, &minute}) w.optionalNumber(*part);
    w.optionalText(timeZone);
  }
  w.number(static_cast<std::int64_t>(alarms.size()));
  for (const bridge::Alarm& alarm : alarms) {
    const auto& [absoluteDate, relativeOffset, storeKey] = alarm;
    w.moment(absoluteDate);
    w.optionalNumber(relativeOffset);
    w.optionalNumber(storeKey);
  }
}

void readReminder(RecordReader& r, bridge::Reminder& reminder) {
  reminder.identifier = std::string(r.text());
  reminder.title = r.optionalText();
  reminder.calendarIdentifier = std::string(r.text());
  reminder.completed = r.flag();
  reminder.completionDate = r.optionalMoment();
  if (r.flag()) {
    bridge::DueComponents& due = reminder.due.emplace();
    for (auto* part : {&due.year, &due.month, &due.day, &due.hour, &due.minute}) {
      *part = r.optionalNumber<long long>();
    }
    due.timeZone = r.optionalText();
  }
  // A count beyond the bytes left fails the reader and gives 0, and the loop stops once an alarm
  // breaks off; decodeTodos then reports the failure.
  const std::size_t alarms = r.count();
  for (std::size_t i = 0; i < alarms && r.ok(); ++i) {
    bridge::Alarm& alarm = reminder.alarms.emplace_back();
    alarm.absoluteDate = r.optionalMoment();
    alarm.relativeOffset = r.optionalNumber<long long>();
    alarm.storeKey = r.optionalNumber<int>();
  }
}

}  // namespace

// The window takes in from but not to. For [10, 20), 5 to 10 and 20 to 25 are out, 19 to 25 is in,
// and so is an occurrence of no length at 10, which end > from alone would miss.
bool overlapsWindow(Moment start, Moment end, Moment from, Moment to) {
  if (start >= to) return false;
  return end > from || (end == start && start >= from);
}

std::string encodeEvents(const std::vector<bridge::Event>& events, bool complete) {
  RecordWriter w;
  w.flag(complete);
  w.number(static_cast<std::int64_t>(events.size()));
  for (std::size_t i = 0; i < events.size(); ++i) {
    w.moment(events[i].start);
    w.moment(events[i].end);
    // Only neighbours are compared: bodies A, A, B, A are written as A, B, A, with the second
    // event marked as a repeat.
    const bool likePrevious = i > 0 && sameBody(events[i], events[i - 1]);
    w.flag(likePrevious);
    if (!likePrevious) writeEventBody(w, events[i]);
  }
  return w.take();
}

bool decodeEvents(std::string_view text, Moment from, Moment to, std::vector<bridge::Event>& out) {
  bool complete = true;
  return decodeEvents(text, from, to, out, complete);
}

bool decodeEvents(std::string_view text, Moment from, Moment to, std::vector<bridge::Event>& out, bool& complete) {
  std::size_t inWindow = 0;
  // No start lies after the maximum, so none in the window is left out.
  return decodeEvents(text, from, to, out, complete, Moment::max(), inWindow);
}

bool decodeEvents(std::string_view text, Moment from, Moment to, std::vector<bridge::Event>& out, bool& complete,
                  Moment latestStart, std::size_t& inWindow) {
  inWindow = 0;
  RecordReader r(text);
  complete = r.flag();
  const std::size_t count = r.count();
  // Most occurrences lie outside the window: a body is only passed over, without making
  // its strings, until an occurrence in the window needs it.
  std::string_view bodyText;
  std::optional<bridge::Event> body;
  for (std::size_t i = 0; i < count && r.ok(); ++i) {
    const auto start = r.optionalMoment(), end = r.optionalMoment();
    const bool likePrevious = r.flag();
    // A repeat needs a body before it, and the first event has none.
    if (likePrevious && i == 0) return false;
    if (!likePrevious) {
      // The body's length is what skipping it took off the rest: with 200 bytes left before and
      // 140 after, the first 60 are the body.
      bodyText = r.rest();
      skipEventBody(r);
      bodyText = bodyText.substr(0, bodyText.size() - r.rest().size());
      body.reset();
    }
    // Occurrences always carry both times; one without them is kept only if the reading
    // would have given it for any window, which it never does.
    if (!r.ok() || !start || !end || !overlapsWindow(*start, *end, from, to)) continue;
    // Counted before latestStart is applied: with starts 9, 12 and 15 in the window and
    // latestStart 12, two are appended and inWindow is 3.
    ++inWindow;
    if (*start > latestStart) continue;
    // Made once per run of repeats and copied for each; skipEventBody has already checked these
    // bytes, so bodyReader is not asked again.
    if (!body) {
      RecordReader bodyReader(bodyText);
      readEventBody(bodyReader, body.emplace());
    }
    bridge::Event& e = out.emplace_back(*body);
    e.start = start;
    e.end = end;
  }
  return r.ok() && r.atEnd();
}

std::string encodeTodos(const std::vector<FoundTodo>& todos) {
  RecordWriter w;
  w.number(static_cast<std::int64_t>(todos.size()));
  for (const FoundTodo& todo : todos) {
    writeReminder(w, todo.reminder);
    const auto& [identity, fileStem, occurrence] = todo.place;
    (void)fileStem;
    w.text(identity);
    w.number(occurrence);
  }
  return w.take();
}

bool decodeTodos(std::string_view text, const std::string& fileStem, std::vector<FoundTodo>& out) {
  RecordReader r(text);
  const std::size_t count = r.count();
  for (std::size_t i = 0; i < count && r.ok(); ++i) {
    // Added before it is read, so after a false return out may end in a half-filled to-do.
    FoundTodo& todo = out.emplace_back();
    readReminder(r, todo.reminder);
    todo.place.identity = std::string(r.text());
    todo.place.fileStem = fileStem;
    todo.place.occurrence = static_cast<int>(r.number());
  }
  // Bytes left over count as failure too.
  return r.ok() && r.atEnd();
}

}  // namespace halvik::store
