// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace halvik::store {

// The stores the bridge can answer from on Linux.
enum class StoreKind { files, calendarService };

// The environment variable that forces one store: "files" or "calendar-service"; any other
// value is ignored.
inline constexpr const char* storeVariable = "HALVIK_STORE";

// Which store answers, by a rule that needs no configuration: the variable when it names a
// store; else the files when the user has the files' data folder (so a user of the files
// pays for nothing more); else the calendar service when its store module is installed and
// its registry is on the session bus; else the files. Each clue is asked only when the
// ones before it did not decide.
StoreKind chooseStore(const std::optional<std::string>& forced, const std::function<bool()>& filesFolderExists,
                      const std::function<bool()>& calendarServiceThere);

}  // namespace halvik::store
