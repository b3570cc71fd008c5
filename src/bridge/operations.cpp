// SPDX-License-Identifier: MIT
#include "bridge/operations.h"

#include <array>
#include <utility>

namespace halvik::bridge {

// The table is built on the first call and lives until the program ends, so the pointer handed out
// stays valid between requests.
const Operation* findOperation(const std::string& name) {
  static const std::array<std::pair<const char*, Operation>, 8> table{{
      {"status", statusOperation},
      {"request", requestOperation},
      {"lists", listsOperation},
      {"events", eventsOperation},
      {"reminders", remindersOperation},
      {"complete", completeOperation},
      {"add", addOperation},
      {"update", updateOperation},
  }};
  // Bound by reference, because the address of a copy would dangle after the return.
  for (const auto& [opName, operation] : table) {
    if (name == opName) return &operation;
  }
  return nullptr;
}

}  // namespace halvik::bridge
