// SPDX-License-Identifier: MIT
#include "store/ical/todo_text.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <cstdio>
#include <set>
#include <vector>

#include "bridge/due_moment.h"
#include "store/ical/ical_time.h"
#include "text/valid_utf8.h"

namespace halvik::store {
namespace {

using bridge::DueComponents;
using bridge::Reminder;

// One content line: its unfolded text and where its physical lines lie in the file.
struct ContentLine {
  std::string text;
  // Each line starts where the one before it ends, so the ranges cover the whole file without a
  // gap, and copying them in turn gives back the original bytes.
  std::size_t begin = 0, end = 0;  // end includes the line break
  std::string name() const {
    const std::size_t stop = text.find_first_of(";:");
    std::string n = text.substr(0, stop);
    // The lambda takes `unsigned char` because `toupper` is undefined for the negative values that
    // octets above 127 may have as plain `char`.
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::toupper(c); });
    return n;
  }
  std::string value() const {
    const std::size_t colon = text.find(':');
    return colon == std::string::npos ? "" : text.substr(colon + 1);
  }
};

// Cuts the file into logical lines. For "SUMMARY:Buy\r\n  milk\r\n" the result is one line with
// the text "SUMMARY:Buy milk", begin 0 and end 21: only the first blank of a continuation is fold,
// the second belongs to the value.
std::vector<ContentLine> contentLines(const std::string& text) {
  std::vector<ContentLine> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t next = text.find('\n', at);
    next = next == std::string::npos ? text.size() : next + 1;
    std::string physical = text.substr(at, next - at);
    while (!physical.empty() && (physical.back() == '\n' || physical.back() == '\r')) physical.pop_back();
    // A blank at the start of the very first line has nothing to continue, so that line is kept as
    // one of its own.
    if (!lines.empty() && !physical.empty() && (physical[0] == ' ' || physical[0] == '\t')) {
      lines.back().text += physical.substr(1);
      lines.back().end = next;
    } else {
      lines.push_back({physical, at, next});
    }
    at = next;
  }
  return lines;
}

// Folds at 75 octets without splitting a UTF-8 sequence.
std::string folded(const std::string& line, const std::string& lineBreak) {
  std::string out;
  std::size_t at = 0, limit = 75;
  while (line.size() - at > limit) {
    // `line[cut]` would be the first octet of the next piece. While it is a UTF-8 continuation
    // octet (binary 10xxxxxx) the cut moves back, so the whole character goes to the next line.
    std::size_t cut = at + limit;
    while (cut > at && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    out += line.substr(at, cut - at) + lineBreak + " ";
    at = cut;
    // The space that opens a continuation line counts towards its 75 octets, leaving 74 for text:
    // 200 ASCII octets come out as pieces of 75, 74 and 51.
    limit = 74;
  }
  return out + line.substr(at) + lineBreak;
}

// Escapes a TEXT value in a single pass, so the backslashes put in are not escaped again: "a;b"
// becomes "a\;b", and a line feed becomes a backslash and an "n", which keeps the value on one
// logical line.
std::string escapedText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == ';' || c == ',') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out;
}

// Gives the DUE property without folding or line break, in one of four forms: a bare date when
// there is no hour, a floating time without a zone, a time ending in "Z" for UTC, or else a local
// time with a TZID parameter. None when the components do not normalise or cannot be written.
std::optional<std::string> dueLine(const DueComponents& given) {
  const auto due = bridge::normalisedComponents(given);
  // The year is checked after normalising, which may have moved it. Within 1 to 9999 it fills
  // exactly the four digits that the date format has.
  if (!due || *due->year < 1 || *due->year > 9999) return std::nullopt;
  char date[16];
  std::snprintf(date, sizeof date, "%04lld%02lld%02lld", *due->year, *due->month, *due->day);
  if (!due->hour) return std::string("DUE;VALUE=DATE:") + date;
  char time[16];
  std::snprintf(time, sizeof time, "T%02lld%02lld00", *due->hour, due->minute.value_or(0));
  if (!due->timeZone) return std::string("DUE:") + date + time;
  if (*due->timeZone == "UTC") return std::string("DUE:") + date + time + "Z";
  // A parameter value holding a colon, semicolon or comma has to stand in double quotes, or the
  // parser would end it there. A double quote or line break cannot be written even inside quotes,
  // so such a zone gives none.
  const bool quoted = due->timeZone->find_first_of(":;,") != std::string::npos;
  if (due->timeZone->find_first_of("\"\r\n") != std::string::npos) return std::nullopt;
  const std::string zone = quoted ? "\"" + *due->timeZone + "\"" : *due->timeZone;
  return "DUE;TZID=" + zone + ":" + date + time;
}

// A TRIGGER is by default a duration relative to the item, so VALUE=DATE-TIME is needed for a
// fixed moment. The block ends with its own line break, so blocks can be joined and set straight
// before END:VTODO.
std::string alarmBlock(bridge::Moment at, const std::string& lineBreak) {
  return "BEGIN:VALARM" + lineBreak + "ACTION:DISPLAY" + lineBreak + "DESCRIPTION:Reminder" +
         lineBreak + "TRIGGER;VALUE=DATE-TIME:" + utcText(at) + lineBreak + "END:VALARM" + lineBreak;
}

// Compares field by field, not by moment: a missing minute differs from minute 0, and the same
// instant in another zone counts as a change.
bool sameDue(const std::optional<DueComponents>& a, const std::optional<DueComponents>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return a->year == b->year && a->month == b->month && a->day == b->day && a->hour == b->hour &&
         a->minute == b->minute && a->timeZone == b->timeZone;
}

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// `component` must be given in upper case, since only the line's value is converted.
bool begins(const ContentLine& line, const char* component) {
  return line.name() == "BEGIN" && upper(line.value()) == component;
}

// The identity the parser gives a to-do whose first UID line is `uidLine`: its value
// unescaped by the parser's own rules, else the file stem when there is none or it is empty.
std::string identityOf(const std::optional<std::string>& uidLine, const std::string& fileStem) {
  std::string uid;
  if (uidLine) {
    if (icalproperty* property = icalproperty_new_from_string(text::toValidUtf8(*uidLine).c_str())) {
      // The value belongs to the property, so it is copied into `uid` before the property is
      // freed.
      if (const char* value = icalproperty_get_uid(property)) uid = text::toValidUtf8(value);
      icalproperty_free(property);
    }
  }
  return uid.empty() ? fileStem : uid;
}

// The lines [first, last] of the to-do at `place`: BEGIN:VTODO to END:VTODO.
std::optional<std::pair<std::size_t, std::size_t>> findTodo(const std::vector<ContentLine>& lines,
                                                            const TodoPlace& place) {
  int occurrence = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!begins(lines[i], "VTODO")) continue;
    int depth = 0;
    bool override = false;
    std::optional<std::string> uidLine;
    std::size_t j = i + 1;
    for (; j < lines.size(); ++j) {
      const std::string name = lines[j].name();
      if (name == "BEGIN") ++depth;
      // An END at depth 0 closes the to-do itself. Any other END only closes a nested component,
      // so the UID and RECURRENCE-ID of nested components are not taken for the to-do's.
      if (name == "END" && depth-- == 0) break;
      if (depth != 0) continue;
      if (name == "UID" && !uidLine) uidLine = lines[j].text;
      if (name == "RECURRENCE-ID") override = true;
    }
    // The counter comes last in the condition, so it moves only for complete to-dos with this
    // identity that are no overrides. With occurrence 1, the first match raises it from 0 to 1 and
    // the second is returned.
    if (j < lines.size() && !override && identityOf(uidLine, place.fileStem) == place.identity &&
        occurrence++ == place.occurrence) {
      return std::make_pair(i, j);
    }
    i = j;
  }
  return std::nullopt;
}

// Collects edits to one to-do and applies them in `text`. The parsed lines never change, so `has`
// and `value` keep answering from the file as read, whatever was set before. For the same reason
// `set` should be called once per name: a second call for a missing property would add a second
// line.
class TodoEditor {
 public:
  TodoEditor(std::vector<ContentLine> lines, std::size_t first, std::size_t last, std::string lineBreak)
      : lines_(std::move(lines)), first_(first), last_(last), lineBreak_(std::move(lineBreak)) {}

  // Replaces every top-level property of this name with `line`, or adds it; none removes.
  void set(const std::string& name, const std::optional<std::string>& line) {
    bool placed = false;
    forTopLevel([&](std::size_t i) {
      if (lines_[i].name() != name) return;
      // The first match takes the new line and later duplicates become empty, so two DUE lines end
      // up as one.
      replacement_[i] = line && !placed ? folded(*line, lineBreak_) : "";
      placed = true;
    });
    if (!placed && line) added_ += folded(*line, lineBreak_);
  }
  bool has(const std::string& name) {
    bool found = false;
    forTopLevel([&](std::size_t i) { found = found || lines_[i].name() == name; });
    return found;
  }
  std::string value(const std::string& name) {
    std::string found;
    forTopLevel([&](std::size_t i) {
      if (lines_[i].name() == name) found = lines_[i].value();
    });
    return found;
  }
  // Removes every VALARM whose position among the to-do's alarms is in `keys`.
  void removeAlarms(const std::set<int>& keys) {
    // Keys count from 0 over the VALARMs directly inside the to-do, and must match the `storeKey`
    // numbering of the alarms as read.
    int key = -1;
    int depth = 0;
    bool removing = false;
    for (std::size_t i = first_ + 1; i < last_; ++i) {
      const std::string name = lines_[i].name();
      if (name == "BEGIN") {
        if (depth == 0) {
          const bool alarm = begins(lines_[i], "VALARM");
          if (alarm) ++key;
          removing = alarm && keys.count(key) != 0;
        }
        ++depth;
      }
      // This comes before the END check, so the alarm's own END line goes too.
      if (removing) replacement_[i] = "";
      if (name == "END" && --depth == 0) removing = false;
    }
  }
  void addAlarm(bridge::Moment at) { alarms_ += alarmBlock(at, lineBreak_); }

  // `original` must be the very text the lines were cut from, as their offsets are used on it.
  std::string text(const std::string& original) const {
    std::string out = original.substr(0, lines_[first_ + 1].begin);
    bool addedPlaced = false;
    int depth = 0;
    for (std::size_t i = first_ + 1; i < lines_.size(); ++i) {
      const std::string name = lines_[i].name();
      const bool atTop = depth == 0 && i <= last_;
      // New properties go before the first nested component, or before END:VTODO if there is none,
      // because properties have to precede the components.
      if (atTop && !addedPlaced && (name == "BEGIN" || i == last_)) {
        out += added_;
        addedPlaced = true;
      }
      // New alarms follow the existing ones, just before END:VTODO.
      if (i == last_) out += alarms_;
      const auto replaced = replacement_.find(i);
      out += replaced != replacement_.end() ? replaced->second
                                            : original.substr(lines_[i].begin, lines_[i].end - lines_[i].begin);
      if (i < last_) {
        if (name == "BEGIN") ++depth;
        if (name == "END") --depth;
      }
    }
    return out;
  }

 private:
  template <typename Visit>
  void forTopLevel(Visit visit) {
    // BEGIN raises the depth before the visit and END lowers it after, so both lines of a nested
    // component are passed over with its contents.
    int depth = 0;
    for (std::size_t i = first_ + 1; i < last_; ++i) {
      const std::string name = lines_[i].name();
      if (name == "BEGIN") ++depth;
      if (depth == 0) visit(i);
      if (name == "END") --depth;
    }
  }

  std::vector<ContentLine> lines_;
  std::size_t first_, last_;
  std::string lineBreak_;
  // New text by line index; an empty string drops the line, and a line without an entry is copied
  // unchanged.
  std::map<std::size_t, std::string> replacement_;
  std::string added_, alarms_;
};

}  // namespace

std::optional<std::string> patchTodo(const std::string& original, const TodoPlace& place,
                                     const Reminder& before, const Reminder& after,
                                     bridge::Moment now) {
  std::vector<ContentLine> lines = contentLines(original);
  const auto todo = findTodo(lines, place);
  if (!todo) return std::nullopt;
  // A single CRLF anywhere makes the written lines end in CRLF; untouched lines keep their own
  // endings.
  const std::string lineBreak = original.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  TodoEditor editor(std::move(lines), todo->first, todo->second, lineBreak);
  if (after.title != before.title) {
    editor.set("SUMMARY", after.title ? std::optional("SUMMARY:" + escapedText(*after.title))
                                      : std::nullopt);
  }
  if (after.completed && !before.completed) {
    editor.set("STATUS", "STATUS:COMPLETED");
    // A completion time already in the file is kept.
    if (!editor.has("COMPLETED")) editor.set("COMPLETED", "COMPLETED:" + utcText(now));
    if (editor.has("PERCENT-COMPLETE")) editor.set("PERCENT-COMPLETE", "PERCENT-COMPLETE:100");
  } else if (!after.completed && before.completed) {
    editor.set("STATUS", "STATUS:NEEDS-ACTION");
    editor.set("COMPLETED", std::nullopt);
    // Only a full 100 contradicts the reopened state; a partial value such as 50 stays.
    if (editor.value("PERCENT-COMPLETE") == "100") editor.set("PERCENT-COMPLETE", std::nullopt);
  }
  if (!sameDue(before.due, after.due)) {
    std::optional<std::string> due;
    if (after.due) {
      due = dueLine(*after.due);
      if (!due) return std::nullopt;
    }
    editor.set("DUE", due);
  }
  // Alarms the parser could not read were never handed out, so they are never removed.
  std::set<int> removed;
  // `removed` starts with every key from `before` and loses those still in `after`. With keys 0,
  // 1, 2 before and 0, 2 after, only alarm 1 goes. An alarm without a key is new and is added.
  for (const bridge::Alarm& alarm : before.alarms) {
    if (alarm.storeKey) removed.insert(*alarm.storeKey);
  }
  for (const bridge::Alarm& alarm : after.alarms) {
    if (alarm.storeKey) removed.erase(*alarm.storeKey);
    else if (alarm.absoluteDate) editor.addAlarm(*alarm.absoluteDate);
  }
  editor.removeAlarms(removed);
  editor.set("LAST-MODIFIED", "LAST-MODIFIED:" + utcText(now));
  // DTSTAMP is refreshed only where present, while LAST-MODIFIED is added if missing.
  if (editor.has("DTSTAMP")) editor.set("DTSTAMP", "DTSTAMP:" + utcText(now));
  return editor.text(original);
}

std::optional<std::string> newTodoText(const Reminder& reminder, const std::string& uid,
                                       bridge::Moment now) {
  const std::string br = "\r\n";
  std::string text = "BEGIN:VCALENDAR" + br + "VERSION:2.0" + br +
                     "PRODID:-//Halvik//halvik-eventkit//EN" + br + "BEGIN:VTODO" + br;
  text += folded("UID:" + uid, br);
  text += "DTSTAMP:" + utcText(now) + br + "CREATED:" + utcText(now) + br;
  text += "LAST-MODIFIED:" + utcText(now) + br;
  if (reminder.title) text += folded("SUMMARY:" + escapedText(*reminder.title), br);
  if (reminder.completed) {
    // A completed reminder without a completion date is stamped with `now`.
    text += "STATUS:COMPLETED" + br + "COMPLETED:" + utcText(reminder.completionDate.value_or(now)) + br;
  } else {
    text += "STATUS:NEEDS-ACTION" + br;
  }
  if (reminder.due) {
    const auto due = dueLine(*reminder.due);
    if (!due) return std::nullopt;
    text += *due + br;
  }
  for (const bridge::Alarm& alarm : reminder.alarms) {
    if (alarm.absoluteDate) text += alarmBlock(*alarm.absoluteDate, br);
  }
  return text + "END:VTODO" + br + "END:VCALENDAR" + br;
}

}  // namespace halvik::store
