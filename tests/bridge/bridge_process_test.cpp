// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "alerts/temporary_folder.h"
#include "mount_namespace.h"
#include "process_runner.h"

namespace halvik::testing {
namespace {

using Json = nlohmann::json;

std::string bridge() { return HALVIK_EVENTKIT_PATH; }

namespace fs = std::filesystem;

const char* status = R"({"v":1,"op":"status"})";
const std::string tooLong =
    R"({"v":1,"ok":false,"error":{"code":"bad-request","message":"One request of at most 64 KB"}})";

// Requests that read item files.
const char* const readingRequests[] = {
    R"({"v":1,"op":"events","from":"2026-12-01T00:00:00Z","to":"2026-12-31T00:00:00Z"})",
    R"({"v":1,"op":"reminders"})",
};

// The start of the one event an events answer holds.
std::string startOfTheOnlyEvent(const std::string& answer) {
  const Json events = Json::parse(answer)["events"];
  return events.size() == 1 ? events[0]["start"].get<std::string>() : "events: " + events.dump();
}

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

// The bridge promises never to write to standard error, and that holds for the libraries
// it loads: libical reports some malformed files there on its own.
TEST(BridgeProcess, NothingReachesStandardErrorWhenALibraryComplains) {
  TemporaryFolder data;
  const std::string endBeforeBegin =
      "END:VEVENT\r\nBEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:x\r\nDTSTART:20261210T090000Z\r\n"
      "END:VEVENT\r\nBEGIN:VTODO\r\nUID:x\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
  for (const char* kind : {"/halvik/calendars/work", "/halvik/reminders/home"}) {
    fs::create_directories(data.path() + kind);
    std::ofstream(data.path() + kind + "/a.ics") << endBeforeBegin;
  }
  for (const char* request : {readingRequests[0], readingRequests[1], R"({"v":1,"op":"complete","id":"x","done":true})"}) {
    SCOPED_TRACE(request);
    const ProcessResult result =
        runProcess({"/usr/bin/env", "-u", "HOME", "-u", "XDG_CACHE_HOME", "XDG_DATA_HOME=" + data.path(), bridge()}, request);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(Json::parse(result.out)["ok"], true) << result.out;
    EXPECT_EQ(result.err, "");
  }
}

// A TZID that no zone list names is looked for as a file in the zone folder. One that leads
// out of it, from a calendar someone else controls, must not have the bridge open that path:
// here its own standard input, which the main application may keep open.
TEST(BridgeProcess, AZoneNamedLikeAPathOutOfTheZoneFolderIsNeverOpened) {
  TemporaryFolder data;
  fs::create_directories(data.path() + "/halvik/calendars/work");
  std::ofstream(data.path() + "/halvik/calendars/work/a.ics")
      << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:x\r\n"
      << "DTSTART;TZID=../../../../../../../../dev/stdin:20261210T090000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  const ProcessResult result =
      runProcess({"/usr/bin/env", "-u", "HOME", "-u", "XDG_CACHE_HOME", "XDG_DATA_HOME=" + data.path(), "TZ=UTC", bridge()},
                 std::string(readingRequests[0]) + "\n", true, std::chrono::seconds(10));
  ASSERT_EQ(result.exitStatus, 0);
  EXPECT_EQ(startOfTheOnlyEvent(result.out), "2026-12-10T09:00:00Z");  // read in local time
}

// The store, with libical, comes from a module beside the executable, loaded only when a
// request reads the store, and never when someone else could have changed it.
// The cache refuses a relative HOME, and so does the store: neither lands under the folder
// the bridge happens to be started in.
TEST(BridgeProcess, ARelativeHomeHoldsNoStore) {
  TemporaryFolder folder;
  const std::string kindFolders = folder / "home/.local/share/halvik";
  fs::create_directories(kindFolders + "/reminders/home");
  const auto ask = [&](const std::string& request) {
    return Json::parse(runProcess({"/usr/bin/env", "-C", folder.path(), "-u", "XDG_DATA_HOME", "-u",
                                   "XDG_CACHE_HOME", "HOME=home", bridge()},
                                  request)
                           .out);
  };
  EXPECT_EQ(ask(status), Json::parse(R"({"v":1,"ok":true,"reminders":"not-determined","calendars":"not-determined"})"));
  EXPECT_EQ(ask(R"({"v":1,"op":"request","service":"calendars"})")["status"], "not-determined");
  EXPECT_FALSE(fs::exists(kindFolders + "/calendars"));
}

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

  // Nor when someone else could have put a module there: a file of the right owner counts
  // for nothing in a folder that others may add files to, as in /tmp, beside a link to the
  // bridge that anyone may make there.
  const std::pair<fs::perms, bool> folders[] = {
      {fs::perms::all | fs::perms::sticky_bit, false},
      {fs::perms::owner_all | fs::perms::group_all, false},
      {fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
           fs::perms::others_exec,
       true},
  };
  for (const auto& [mode, loads] : folders) {
    SCOPED_TRACE(static_cast<int>(mode));
    fs::permissions(folder.path(), mode);
    EXPECT_EQ(ask(reading) != unopened, loads);
  }
  if (getuid() == 0) {  // a folder of another user's, which only root can make
    ASSERT_EQ(chown(folder.path().c_str(), 65534, 65534), 0);
    EXPECT_EQ(ask(reading), unopened);
    ASSERT_EQ(chown(folder.path().c_str(), 0, 0), 0);
  }
}


// A store of one event and one reminder whose files are already older than the two seconds
// within which a changed file is read but not kept, so that a first run fills the cache.
struct SettledStore {
  explicit SettledStore(const TemporaryFolder& folder) : data(folder / "data"), cache(folder / "cache") {
    const std::string calendar = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    for (const char* kind : {"/halvik/calendars/work", "/halvik/reminders/home"}) fs::create_directories(data + kind);
    std::ofstream(data + "/halvik/calendars/work/meeting.ics")
        << calendar << "BEGIN:VEVENT\r\nUID:meeting\r\nDTSTART;TZID=Europe/Berlin:20261210T100000\r\n"
        << "DURATION:PT1H\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    std::ofstream(chore()) << calendar << "BEGIN:VTODO\r\nUID:chore\r\nSUMMARY:Chore\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  }
  std::string chore() const { return data + "/halvik/reminders/home/chore.ics"; }
  // The bridge run on this store, with `more` settings in its environment.
  std::vector<std::string> command(const std::vector<std::string>& more = {},
                                   const std::string& program = bridge()) const {
    std::vector<std::string> argv{"/usr/bin/env", "XDG_DATA_HOME=" + data, "XDG_CACHE_HOME=" + cache, "TZ=UTC"};
    argv.insert(argv.end(), more.begin(), more.end());
    argv.push_back(program);
    return argv;
  }
  // Returns once no bridge that has ended is still writing the cache: a bridge marks its
  // write on the cache folder before it ends, and the process writing it holds the mark.
  void waitForCacheWrites() const {
    const int fd = open((cache + "/halvik").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    flock(fd, LOCK_SH);
    close(fd);
  }
  std::vector<std::string> cacheFiles() const {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(cache + "/halvik")) files.push_back(entry.path());
    return files;
  }

  std::string data, cache;
};

// What the Linux store keeps between runs lets a warm bridge answer without loading the
// module that parses files: the loader's own report (LD_DEBUG) shows whether it, and with it
// libical, was loaded.
TEST(BridgeProcess, AnswersAWarmCacheWithoutLoadingTheStoreModule) {
  TemporaryFolder folder;
  const SettledStore store(folder);
  const std::string loaderReport = folder / "loader";
  const auto run = [&](const char* request) {
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      if (entry.path().filename().string().starts_with("loader")) fs::remove(entry.path());
    }
    const ProcessResult result =
        runProcess(store.command({"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + loaderReport}), request);
    store.waitForCacheWrites();
    std::string report;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      if (entry.path().filename().string().starts_with("loader")) report += readFile(entry.path());
    }
    // The module is loaded through a descriptor, so it is libical that names it.
    return std::pair{Json::parse(result.out), report.find("libical") != std::string::npos};
  };
  for (const char* request : readingRequests) {
    SCOPED_TRACE(request);
    const auto [first, firstLoads] = run(request);
    const auto [warm, warmLoads] = run(request);
    EXPECT_TRUE(firstLoads);
    EXPECT_FALSE(warmLoads);
    EXPECT_EQ(warm, first);
    EXPECT_EQ(warm["ok"], true);
  }
  ASSERT_EQ(utimensat(AT_FDCWD, store.chore().c_str(), nullptr, 0), 0);
  EXPECT_TRUE(run(R"({"v":1,"op":"reminders"})").second) << "a touched file is read again";
}

// The main application reads the answer to its end and waits for the bridge to end; neither
// waits for the cache to be written. Here the write is held back until the test lets it go,
// and the answer's pipe has ended and the bridge is gone before then.
TEST(BridgeProcess, TheAnswerEndsWhileTheCacheIsStillBeingWritten) {
  TemporaryFolder folder;
  const SettledStore store(folder);
  const std::string hold = folder / "hold";
  std::size_t kept = 0;
  for (const char* request : readingRequests) {
    SCOPED_TRACE(request);
    const int holder = open(hold.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    const ProcessResult first = runProcess(store.command({"HALVIK_HOLD=" + hold}, HALVIK_HELD_CACHE_BRIDGE_PATH), request);
    const std::size_t whileHeld = store.cacheFiles().size();
    close(holder);
    EXPECT_TRUE(first.outputsEnded) << "the answer's pipe stayed open for the cache's write";
    EXPECT_EQ(first.exitStatus, 0);
    EXPECT_EQ(whileHeld, kept) << "the cache was written before the hold was let go";
    store.waitForCacheWrites();
    EXPECT_EQ(store.cacheFiles().size(), ++kept);
    EXPECT_EQ(runProcess(store.command(), request).out, first.out);
  }
}

// The cache is a file of the user's own, yet whatever lies at its path, the answer is the
// same and comes at once: a FIFO is never opened to wait for a writer, and a file far larger
// than any cache is neither mapped nor read, even when it starts like a real one.
TEST(BridgeProcess, AnswersAtOnceWhateverLiesAtTheCachePath) {
  TemporaryFolder folder;
  const SettledStore store(folder);
  std::map<std::string, std::string> answers;
  for (const char* request : readingRequests) answers[request] = runProcess(store.command(), request).out;
  store.waitForCacheWrites();
  std::map<std::string, std::string> kept;
  for (const std::string& file : store.cacheFiles()) kept[file] = readFile(file);
  ASSERT_EQ(kept.size(), 2U);
  constexpr off_t huge = off_t{2} << 30;
  const std::pair<const char*, std::function<void(const std::string&, const std::string&)>> shapes[] = {
      {"a FIFO", [](const std::string& path, const std::string&) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
      {"a sparse file of 2 GiB",
       [&](const std::string& path, const std::string&) {
         std::ofstream{path};
         ASSERT_EQ(truncate(path.c_str(), huge), 0);
       }},
      {"a real cache grown to 2 GiB",
       [&](const std::string& path, const std::string& text) {
         std::ofstream(path, std::ios::binary) << text;
         ASSERT_EQ(truncate(path.c_str(), huge), 0);
       }},
  };
  for (const auto& [shape, plant] : shapes) {
    SCOPED_TRACE(shape);
    for (const char* request : readingRequests) {
      SCOPED_TRACE(request);
      for (const auto& [file, text] : kept) {
        fs::remove(file);
        plant(file, text);
      }
      const ProcessResult result = runProcess(store.command(), request, false, std::chrono::seconds(10));
      store.waitForCacheWrites();
      EXPECT_EQ(result.exitStatus, 0);
      EXPECT_EQ(result.out, answers[request]);
      EXPECT_LT(result.peakKilobytes, 256 * 1024);
    }
  }
}

// An event's zone named by its TZID comes from the system's zone files. A zone file changed
// in place, as a zone database may be without a change to anything else the cache is tied to,
// changes a warm answer at once. The zone file is replaced only for the bridge, by mounting a
// copy over it where nobody else sees it.
TEST(BridgeProcess, AWarmAnswerFollowsAChangedZoneFile) {
  TemporaryFolder folder;
  const std::string zone = "/usr/share/zoneinfo/Europe/Berlin", copy = folder / "zone";
  fs::copy_file(zone, copy);
  const SettledStore store(folder);
  const char* request = readingRequests[0];
  const auto start = [&] {
    const std::string answer = runProcess(store.command(), request).out;
    store.waitForCacheWrites();
    return startOfTheOnlyEvent(answer);
  };
  const int outcome = inOwnMountNamespace([&] {
    if (mount(copy.c_str(), zone.c_str(), nullptr, MS_BIND, nullptr) != 0) return noMountNamespace;
    if (start() != "2026-12-10T09:00:00Z" || start() != "2026-12-10T09:00:00Z") return 2;
    std::ofstream(copy, std::ios::binary) << readFile("/usr/share/zoneinfo/Asia/Tokyo");
    const std::string changed = start(), again = start();
    return changed == "2026-12-10T01:00:00Z" && again == changed ? 0 : 1;
  });
  if (outcome == noMountNamespace) GTEST_SKIP() << "no zone file of our own to mount here";
  EXPECT_NE(outcome, 2) << "the zone as it was was not answered";
  EXPECT_EQ(outcome, 0) << "the warm answer kept the zone as it was";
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
  const std::string reports = folder / "reports";
  const auto run = [&](const std::string& dataHome, const std::string& forced) {
    // The bridge silences its standard error, so the loader writes its report to files.
    fs::remove_all(reports);
    fs::create_directory(reports);
    const ProcessResult result =
        runProcess({"/usr/bin/env", "-u", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR=" + folder.path(),
                    "LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + reports + "/loader", "XDG_DATA_HOME=" + dataHome,
                    "HALVIK_STORE=" + forced, bridge()},
                   status);
    std::string report;
    for (const auto& entry : fs::directory_iterator(reports)) report += readFile(entry.path());
    return std::pair{Json::parse(result.out)["reminders"], report.find("libglib") != std::string::npos};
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
  // Where the service was asked and is not there, the files' store answers, though both
  // modules are loaded in one process.
  const std::string fresh = folder / "fresh";
  const ProcessResult made = runProcess({"/usr/bin/env", "-u", "DBUS_SESSION_BUS_ADDRESS",
                                         "XDG_RUNTIME_DIR=" + folder.path(), "XDG_DATA_HOME=" + fresh, bridge()},
                                        R"({"v":1,"op":"request","service":"reminders"})");
  EXPECT_EQ(Json::parse(made.out)["status"], "full");
  EXPECT_TRUE(fs::is_directory(fresh + "/halvik/reminders"));
}

}  // namespace
}  // namespace halvik::testing
