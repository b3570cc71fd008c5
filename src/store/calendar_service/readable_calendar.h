// SPDX-License-Identifier: MIT
#pragma once

#include <libecal/libecal.h>

#include <set>
#include <string>
#include <vector>

#include "store/ical/ical_items.h"

namespace halvik::store {

// Items of one list of the service gathered into a calendar that the files' reader reads
// (ical_items.h), so that both stores read items by the same rules. Times read from an item
// carry only their TZID: every zone an item names that the system does not know comes in
// with it, defined as the list keeps it beside its items (where a zone that only a sender's
// calendar program knows ends up).
class ReadableCalendar {
 public:
  explicit ReadableCalendar(ECalClient* client);
  // Adds a copy of the item.
  void add(icalcomponent* item);
  icalcomponent* get() const { return calendar_.get(); }

 private:
  static void addZone(icalparameter* tzid, void* self);

  ECalClient* client_;
  ParsedCalendar calendar_;
  std::set<std::string> zones_;
};

// The libical component inside a component of the service's libraries.
icalcomponent* nativeOf(ICalComponent* component);

// When an item was made (CREATED, as UTC text that sorts in time order); empty when unknown.
// The service keeps no order among a list's items; the order they were made in is the one
// their users know, and it stays the same from run to run.
std::string createdText(icalcomponent* item);

// The items of a list that a search expression of the service selects; none when the list
// could not be searched. The components live as long as the list does.
class ServiceItems {
 public:
  bool search(ECalClient* client, const std::string& query);
  const std::vector<icalcomponent*>& items() const { return items_; }

 private:
  std::vector<icalcomponent*> items_;
  std::vector<std::unique_ptr<GSList, void (*)(GSList*)>> kept_;
};

}  // namespace halvik::store
