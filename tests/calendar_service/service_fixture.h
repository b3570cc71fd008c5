// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/calendar_service/calendar_service.h"

namespace halvik::testing {

// The calendar service of the private session this test program runs in (see
// private_session.sh); the program ends when there is none.
std::shared_ptr<store::CalendarService> privateService();

// Lists that one test makes in the service, with items it puts in them as iCalendar text;
// all of them are removed when it ends.
class ServiceLists {
 public:
  struct List {
    std::string title = "List";
    std::optional<std::string> parent = std::nullopt;  // the source above it: an account
    std::string colour = "#336699";
    unsigned order = 0;
    bool enabled = true;
    std::optional<std::string> readOnlyFile = std::nullopt;  // a file it shows and cannot change
  };

  ServiceLists();
  ~ServiceLists();
  ServiceLists(const ServiceLists&) = delete;
  ServiceLists& operator=(const ServiceLists&) = delete;

  void make(const std::string& uid, bridge::EntityType kind, const List& list);
  // A source with no list of its own, above others.
  void makeAccount(const std::string& uid, const std::string& title, bool enabled = true);

  // Puts the events or to-dos of a calendar text into the list, with the definitions of the
  // zones it holds; overrides of single occurrences go in after their events.
  void put(const std::string& list, bridge::EntityType kind, const std::string& calendarText);
  // Replaces an item with this component text, as another client of the service would.
  void replace(const std::string& list, bridge::EntityType kind, const std::string& componentText);
  void remove(const std::string& list, bridge::EntityType kind, const std::string& uid);
  // The item's text as the service holds it; empty when it holds none.
  std::string text(const std::string& list, bridge::EntityType kind, const std::string& uid);

 private:
  void commit(ESource* source);

  std::shared_ptr<store::CalendarService> service_;
  std::vector<std::string> made_;
};

// The service's own lists (Personal, Birthdays), switched off so that only a test's own are
// there; once per program.
void switchOffBuiltInLists();

}  // namespace halvik::testing
