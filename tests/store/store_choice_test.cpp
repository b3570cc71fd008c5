// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "store/store_choice.h"

namespace halvik::store {
namespace {

// Checks how chooseStore picks between the calendar files and the calendar service, given a forced
// name and two callbacks that say what is present. A known name wins, then an existing files
// folder, then the service, and files are the fallback. A word that names no store counts as if
// none was given: "Files" with only the service there gives the service. The second test counts
// calls to show that the service callback runs last.
TEST(StoreChoice, TheVariableThenTheFilesFolderThenTheServiceOnTheBus) {
  const struct {
    const char* why;
    std::optional<std::string> forced;
    bool filesFolder, serviceThere;
    StoreKind chosen;
  } table[] = {
      {"nothing there: the files, which a request can start", std::nullopt, false, false, StoreKind::files},
      {"only the service", std::nullopt, false, true, StoreKind::calendarService},
      {"a user of the files keeps them", std::nullopt, true, true, StoreKind::files},
      {"forced to the service", "calendar-service", true, false, StoreKind::calendarService},
      {"forced to the files", "files", false, true, StoreKind::files},
      {"a word that names no store", "Files", false, true, StoreKind::calendarService},
      {"an empty word", "", true, true, StoreKind::files},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(chooseStore(row.forced, [&] { return row.filesFolder; }, [&] { return row.serviceThere; }), row.chosen);
  }
}

// Asking for the service loads its module and its libraries; a user of the files, or one who
// named a store, never pays for that.
TEST(StoreChoice, AsksForTheServiceOnlyWhenNothingElseDecided) {
  int asked = 0;
  const auto service = [&] {
    ++asked;
    return true;
  };
  // These three are settled by the folder or by a known name, so the count stays at 0; only the
  // call after them has to ask.
  chooseStore(std::nullopt, [] { return true; }, service);
  chooseStore("files", [] { return false; }, service);
  chooseStore("calendar-service", [] { return false; }, service);
  EXPECT_EQ(asked, 0);
  chooseStore(std::nullopt, [] { return false; }, service);
  EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace halvik::store
