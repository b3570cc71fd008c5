// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <libical/ical.h>

#include "bridge/store_types.h"
#include "store/ical/event_occurrences.h"
#include "store/ical/todo_place.h"
#include "store/vdir/item_reading.h"

namespace halvik::store {

// A parsed iCalendar text, freed with it.
using ParsedCalendar = std::unique_ptr<icalcomponent, void (*)(icalcomponent*)>;

// Parses the lines of file text that reading uses (see usedLines), made valid UTF-8 first
// so that one bad byte costs at most a character; none when the text holds no calendar.
ParsedCalendar parseCalendar(const std::string& fileText);

// An event's own fields, without its times: the same for all its occurrences.
bridge::Event eventBody(icalcomponent* event, const ItemSource& source, bool allDay);

// The file's to-dos. Alarms carry their position among the to-do's VALARMs as store key;
// an alarm whose trigger cannot be read is left out, but still counts for the positions.
std::vector<bridge::Reminder> remindersInCalendar(icalcomponent* calendar, const ItemSource& source);

// Where each of remindersInCalendar's to-dos lies in the file, in the same order.
std::vector<TodoPlace> todoPlaces(icalcomponent* calendar, const ItemSource& source);

// The UID of a component, or the file stem for one without.
std::string itemIdentifier(icalcomponent* component, const ItemSource& source);

}  // namespace halvik::store
