// SPDX-License-Identifier: MIT
#include "store/store_choice.h"

namespace halvik::store {

// Picks a store through early returns; files is the fallback, so there is no failure value.
StoreKind chooseStore(const std::optional<std::string>& forced, const std::function<bool()>& filesFolderExists,
                      const std::function<bool()>& calendarServiceThere) {
  // An empty optional equals neither string and falls through, as "Files" would.
  if (forced == "files") return StoreKind::files;
  if (forced == "calendar-service") return StoreKind::calendarService;
  if (filesFolderExists()) return StoreKind::files;
  return calendarServiceThere() ? StoreKind::calendarService : StoreKind::files;
}

}  // namespace halvik::store
