// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "store/calendar_service/calendar_service.h"
#include "store/memory/memory_store.h"

namespace halvik::testing {

// Makes the real calendar service hold what a memory store holds, so that the bridge's
// scenarios, seeded as plain data, run through the store over the service. Lists become
// the registry's sources (title, colour, account as a source above them, order), the
// default list the registry's default, events and reminders the items of their lists, each
// made at a moment that keeps the memory store's order. What the service held before and
// the memory store no longer holds is removed, never left for the store to see. The
// service's own lists are disabled once. Only what changed is written again.
class ServiceMirror {
 public:
  explicit ServiceMirror(std::shared_ptr<store::CalendarService> service);

  // Why the service cannot hold what `data` holds; none when it can.
  static std::optional<std::string> unheld(const store::MemoryStore& data);

  // Writes what changed; false, with a test failure, when the service cannot hold it.
  bool hold(const store::MemoryStore& data);

  // Notes that the service now holds what `data` holds: the store wrote it itself.
  void heldAfterSave(const store::MemoryStore& data);

 private:
  struct WantedList;
  using ItemKey = std::pair<std::string, bridge::EntityType>;

  void holdLists(const store::MemoryStore& data);
  void holdDefault(const store::MemoryStore& data);
  void holdItems(const store::MemoryStore& data);
  void writeList(const std::string& uid, const WantedList& list);
  void removeList(const std::string& uid);
  std::string accountSource(const std::string& title);
  void replaceItems(const ItemKey& list, const std::string& items);

  std::shared_ptr<store::CalendarService> service_;
  std::map<std::string, std::string> listsHeld_;   // source UID -> what it was written as
  std::set<std::string> accounts_;                  // account sources made
  std::optional<std::optional<std::string>> defaultHeld_;  // unset: never written
  std::map<ItemKey, std::string> itemsHeld_;        // list -> the items' text
};

}  // namespace halvik::testing
