// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "alerts/temporary_folder.h"
#include "process_runner.h"

namespace halvik::testing {
namespace {

using Json = nlohmann::json;

std::string bridge() { return HALVIK_EVENTKIT_PATH; }

namespace fs = std::filesystem;

const char* status = R"({"v":1,"op":"status"})";
const std::string tooLong =
    R"({"v":1,"ok":false,"error":{"code":"bad-request","message":"One request of at most 64 KB"}})";

// A valid request padded with spaces to exactly `bytes` bytes.
std::string paddedStatus(std::size_t bytes, const std::string& filler = " ") {
  std::string line = "{\"op\":\"status\",\"v\":1,\"pad\":\"";
  while (line.size() + filler.size() + 2 <= bytes) line += filler;
  while (line.size() + 2 < bytes) line += ' ';
  return line + "\"}";
}

TEST(BridgeProcess, AnswersOneLineAndExitsZeroWhateverTheInput) {
  struct Case {
    const char* name;
    std::string input;
    bool ok;
  } cases[] = {
      {"closed at once", "", false},
      {"no final line feed", status, true},
      {"CR LF", std::string(status) + "\r\n", true},
      {"further lines are ignored", std::string(status) + "\nnot json\n", true},
      {"exactly 65536 bytes", paddedStatus(65536) + "\n", true},
      {"65537 bytes", paddedStatus(65537) + "\n", false},
      {"65536 bytes of two-byte characters", paddedStatus(65536, "\xC3\xA9") + "\n", true},
      {"a two-byte character over the limit", paddedStatus(65535) + "\xC3\xA9", false},
      {"an error answer", R"({"v":1,"op":"events"})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult result = runProcess({bridge()}, c.input);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    ASSERT_FALSE(result.out.empty());
    EXPECT_EQ(result.out.find('\n'), result.out.size() - 1);
    const Json answer = Json::parse(result.out);
    EXPECT_EQ(answer["v"], 1);
    EXPECT_EQ(answer["ok"], c.ok);
  }
  EXPECT_EQ(Json::parse(runProcess({bridge()}, "").out), Json::parse(tooLong));
  EXPECT_EQ(Json::parse(runProcess({bridge()}, paddedStatus(65537)).out), Json::parse(tooLong));
}

TEST(BridgeProcess, AnswersTheFirstLineWithoutWaitingForTheEndOfInput) {
  const ProcessResult result = runProcess({bridge()}, std::string(status) + "\n", true);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(Json::parse(result.out)["ok"], true);
}

TEST(BridgeProcess, RefusesAGigabyteLineAfterReadingOnlyItsStart) {
  const ProcessResult result =
      runProcess({"/bin/sh", "-c", "head -c 1073741824 /dev/zero | \"$0\"", bridge()}, "");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(Json::parse(result.out), Json::parse(tooLong));
}

TEST(BridgeProcess, WritesTheFallbackLineWithStatusOneWhenTheAnswerIsNotText) {
  const ProcessResult result =
      runProcess({HALVIK_UNWRITABLE_BRIDGE_PATH}, R"({"v":1,"op":"lists"})");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            "{\"v\":1,\"ok\":false,\"error\":{\"code\":\"failed\",\"message\":\"The answer could not "
            "be written\"}}\n");
}

// A FIFO opened for reading waits for a writer that never comes: named like an item file or
// a metadata file, it must be passed over, never opened that way.
TEST(BridgeProcess, AnswersWhenTheStoreHoldsFifosNamedLikeItsFiles) {
  TemporaryFolder data;
  const std::string root = data / "halvik";
  for (const char* kind : {"/calendars/work", "/reminders/home"}) {
    std::filesystem::create_directories(root + kind);
    for (const char* name : {"/a.ics", "/displayname", "/color", "/order"}) {
      ASSERT_EQ(mkfifo((root + kind + name).c_str(), 0600), 0);
    }
  }
  const std::string calendar = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n";
  std::ofstream(root + "/calendars/work/b.ics")
      << calendar << "BEGIN:VEVENT\r\nUID:meeting\r\nDTSTART:20261210T090000Z\r\n"
      << "DTEND:20261210T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  std::ofstream(root + "/reminders/home/b.ics")
      << calendar << "BEGIN:VTODO\r\nUID:chore\r\nSUMMARY:Chore\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
  struct DataHome {
    explicit DataHome(const std::string& path) {
      setenv("XDG_DATA_HOME", path.c_str(), 1);
      setenv("XDG_CACHE_HOME", (path + "/cache").c_str(), 1);
    }
    ~DataHome() {
      unsetenv("XDG_DATA_HOME");
      unsetenv("XDG_CACHE_HOME");
    }
  } dataHome(data.path());
  const std::pair<const char*, std::string> requests[] = {
      {"lists", "home"},
      {"events", "meeting"},
      {"reminders", "chore"},
      {"complete", "chore"},
      {"add", "home"},
  };
  const std::map<std::string, Json> fields = {
      {"events", {{"from", "2026-12-01T00:00:00Z"}, {"to", "2026-12-31T00:00:00Z"}}},
      {"complete", {{"id", "chore"}, {"done", true}}},
      {"add", {{"title", "New"}}},
  };
  for (const auto& [op, expected] : requests) {
    SCOPED_TRACE(op);
    Json request = fields.count(op) ? fields.at(op) : Json::object();
    request["v"] = 1;
    request["op"] = op;
    const ProcessResult result = runProcess({bridge()}, request.dump(), false, std::chrono::seconds(10));
    ASSERT_EQ(result.exitStatus, 0);
    const Json answer = Json::parse(result.out);
    ASSERT_EQ(answer["ok"], true) << result.out;
    EXPECT_NE(result.out.find("\"" + expected + "\""), std::string::npos) << result.out;
  }
}

// The store, with libical, comes from a module beside the executable, loaded only when a
// request reads the store, and never when someone else could have changed it.
TEST(BridgeProcess, LoadsItsStoreModuleFromBesideItselfOnlyWhenItIsTrusted) {
  TemporaryFolder folder;
  const std::string data = folder / "data";
  for (const char* kind : {"/halvik/calendars", "/halvik/reminders"}) {
    fs::create_directories(data + kind + "/home");
    fs::permissions(data + kind, fs::perms::owner_all);
  }
  std::ofstream(data + "/halvik/reminders/home/a.ics")
      << "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:a\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
  const std::string copy = folder / "halvik-eventkit";
  const std::string module = folder / "halvik-eventkit-ical.so";
  fs::copy_file(bridge(), copy);
  const auto ask = [&](const char* request) {
    // Without a cache, so that reading the file always takes the module.
    return Json::parse(
        runProcess({"/usr/bin/env", "-u", "HOME", "-u", "XDG_CACHE_HOME", "XDG_DATA_HOME=" + data, copy}, request).out);
  };
  const char* reading = R"({"v":1,"op":"reminders"})";
  const Json unopened = Json::parse(
      R"({"v":1,"ok":false,"error":{"code":"failed","message":"The calendar store could not be opened"}})");
  EXPECT_EQ(ask(status)["reminders"], "full");
  EXPECT_EQ(ask(reading), unopened);
  fs::create_symlink(HALVIK_STORE_MODULE_PATH, module);
  EXPECT_EQ(ask(reading), unopened);
  fs::remove(module);
  fs::copy_file(HALVIK_STORE_MODULE_PATH, module);
  const std::pair<fs::perms, bool> table[] = {
      {fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read, false},
      {fs::perms::owner_all | fs::perms::others_write, false},
      {fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read, true},
  };
  for (const auto& [mode, loads] : table) {
    SCOPED_TRACE(static_cast<int>(mode));
    fs::permissions(module, mode);
    EXPECT_EQ(ask(reading) != unopened, loads);
  }
  EXPECT_EQ(ask(reading)["reminders"][0]["id"], "a");
}


// What the Linux store keeps between runs lets a warm bridge answer without loading the
// module that parses files: the loader's own report (LD_DEBUG) shows whether it, and with it
// libical, was loaded.
TEST(BridgeProcess, AnswersAWarmCacheWithoutLoadingTheStoreModule) {
  TemporaryFolder folder;
  const std::string data = folder / "data";
  const std::string calendar = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
  for (const char* kind : {"/halvik/calendars/work", "/halvik/reminders/home"}) fs::create_directories(data + kind);
  std::ofstream(data + "/halvik/calendars/work/meeting.ics")
      << calendar << "BEGIN:VEVENT\r\nUID:meeting\r\nDTSTART:20261210T090000Z\r\n"
      << "DTEND:20261210T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  const std::string chore = data + "/halvik/reminders/home/chore.ics";
  std::ofstream(chore) << calendar << "BEGIN:VTODO\r\nUID:chore\r\nSUMMARY:Chore\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
  // Files changed in the last two seconds are read but never kept.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  const auto run = [&](const char* request) {
    const ProcessResult result = runProcess({"/usr/bin/env", "LD_DEBUG=files", "XDG_DATA_HOME=" + data,
                                             "XDG_CACHE_HOME=" + (folder / "cache"), "TZ=UTC", bridge()},
                                            request);
    // The module is loaded through a descriptor, so it is libical that names it.
    return std::pair{Json::parse(result.out), result.err.find("libical") != std::string::npos};
  };
  for (const char* request : {R"({"v":1,"op":"events","from":"2026-12-01T00:00:00Z","to":"2026-12-31T00:00:00Z"})",
                              R"({"v":1,"op":"reminders"})"}) {
    SCOPED_TRACE(request);
    const auto [first, firstLoads] = run(request);
    const auto [warm, warmLoads] = run(request);
    EXPECT_TRUE(firstLoads);
    EXPECT_FALSE(warmLoads);
    EXPECT_EQ(warm, first);
    EXPECT_EQ(warm["ok"], true);
  }
  ASSERT_EQ(utimensat(AT_FDCWD, chore.c_str(), nullptr, 0), 0);
  EXPECT_TRUE(run(R"({"v":1,"op":"reminders"})").second) << "a touched file is read again";
}

// Which store answers costs a user of the files one look at the data folder: the loader's
// report shows that a status run loads neither the calendar service's module nor GLib.
// Without that folder the module is loaded to ask the bus, which here has no session bus.
TEST(BridgeProcess, ChoosesItsStoreAndLoadsTheServiceOnlyForThoseWhoMayUseIt) {
#ifndef HALVIK_WITH_CALENDAR_SERVICE
  GTEST_SKIP() << "built without the calendar service's store";
#endif
  TemporaryFolder folder;
  const std::string data = folder / "data";
  fs::create_directories(data + "/halvik");
  const auto run = [&](const std::string& dataHome, const std::string& forced) {
    const ProcessResult result =
        runProcess({"/usr/bin/env", "-u", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR=" + folder.path(),
                    "LD_DEBUG=files", "XDG_DATA_HOME=" + dataHome, "HALVIK_STORE=" + forced, bridge()},
                   status);
    return std::pair{Json::parse(result.out)["reminders"], result.err.find("libglib") != std::string::npos};
  };
  const struct {
    const char* why;
    std::string dataHome, forced;
    const char* word;
    bool loadsTheService;
  } table[] = {
      {"a user of the files", data, "", "not-determined", false},
      {"files forced", folder / "nowhere", "files", "not-determined", false},
      {"no files, no bus: asked, then the files", folder / "nowhere", "", "not-determined", true},
      {"the service forced, no bus", data, "calendar-service", "restricted", true},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(run(row.dataHome, row.forced), std::pair(Json(row.word), row.loadsTheService));
  }
}

}  // namespace
}  // namespace halvik::testing
