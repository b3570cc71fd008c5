// SPDX-License-Identifier: MIT
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>
#include <plist/plist.h>

namespace {

// Every string and boolean entry of a property list's top dictionary, booleans as
// "true"/"false"; anything else reads as "?".
std::map<std::string, std::string> readPlist(const std::string& path) {
  // A file that can't be opened leaves the text empty rather than stopping here.
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  const std::string xml = text.str();
  plist_t root = nullptr;
  plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
  std::map<std::string, std::string> entries;
  // The map is then empty, so the equality tests below show a mismatch and the lookups with `at`
  // throw.
  if (root == nullptr) return entries;
  plist_dict_iter it = nullptr;
  plist_dict_new_iter(root, &it);
  for (;;) {
    char* key = nullptr;
    plist_t value = nullptr;
    plist_dict_next_item(root, it, &key, &value);
    // The library marks the end of the dictionary with a null key, not with a return value.
    if (key == nullptr) break;
    // The placeholder makes a wrongly typed entry fail: a CFBundleVersion stored as an integer
    // reads as "?", which is not the expected "0".
    std::string text = "?";
    if (plist_get_node_type(value) == PLIST_STRING) {
      char* s = nullptr;
      // The library hands over a copy, which is taken into `text` before it is freed. The node
      // itself stays part of the tree and is not freed in this loop.
      plist_get_string_val(value, &s);
      text = s;
      free(s);
    } else if (plist_get_node_type(value) == PLIST_BOOLEAN) {
      uint8_t b = 0;
      plist_get_bool_val(value, &b);
      text = b ? "true" : "false";
    }
    entries[key] = text;
    free(key);
  }
  free(it);
  plist_free(root);
  return entries;
}

const std::string calendarsText =
    "Halvik shows today\u2019s and tomorrow\u2019s events from your calendars on its dashboard, "
    "beside its own automations. Halvik sends none of it anywhere.";
const std::string remindersText =
    "Halvik shows your reminders on its dashboard, and completes or adds one when you tick or add "
    "it there. Halvik sends none of it anywhere.";

TEST(Packaging, TheBridgePropertyListHoldsExactlyItsKeys) {
  const std::map<std::string, std::string> expected{
      {"CFBundleIdentifier", std::string(HALVIK_IDENTIFIER) + ".eventkit"},
      {"CFBundleName", "Halvik"},
      {"CFBundleShortVersionString", HALVIK_VERSION},
      {"CFBundleVersion", "0"},
      {"CFBundleDevelopmentRegion", "en"},
      {"CFBundleInfoDictionaryVersion", "6.0"},
      {"LSMinimumSystemVersion", "12.0"},
      {"NSCalendarsFullAccessUsageDescription", calendarsText},
      {"NSCalendarsUsageDescription", calendarsText},
      {"NSRemindersFullAccessUsageDescription", remindersText},
      {"NSRemindersUsageDescription", remindersText},
  };
  // Whole maps are compared, so an added key fails the test just as a missing or changed one does.
  EXPECT_EQ(readPlist(PACKAGING_DIR "/eventkit/Info.plist"), expected);
}

// Exact equality again: a second entitlement fails here, even one set to false.
TEST(Packaging, TheBridgeHasOneEntitlement) {
  EXPECT_EQ(readPlist(PACKAGING_DIR "/eventkit/halvik-eventkit.entitlements"),
            (std::map<std::string, std::string>{
                {"com.apple.security.personal-information.calendars", "true"}}));
}

TEST(Packaging, ThePosterBundleIsABackgroundApplicationOfItsOwnIdentifierAndName) {
  // Only the keys looked up below are checked, so others may be added freely. A missing one makes
  // `at` throw, which ends the test as a failure.
  const auto entries = readPlist(PACKAGING_DIR "/alerts/Info.plist");
  EXPECT_EQ(entries.at("CFBundleIdentifier"), std::string(HALVIK_IDENTIFIER) + ".alerts");
  // The name the permission prompt and Notifications settings show.
  EXPECT_EQ(entries.at("CFBundleDisplayName"), "Halvik Alerts");
  EXPECT_EQ(entries.at("CFBundleName"), "Halvik Alerts");
  EXPECT_EQ(entries.at("CFBundleExecutable"), "halvik-alerts");
  EXPECT_EQ(entries.at("CFBundlePackageType"), "APPL");
  // This key keeps the application out of the Dock.
  EXPECT_EQ(entries.at("LSUIElement"), "true");
}

}  // namespace
