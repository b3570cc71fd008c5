// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "bridge/bridge_harness.h"
#include "ical_fixture.h"
#include "mount_namespace.h"
#include "store/cache/ical_cache_identity.h"
#include "store/module/store_module.h"
#include "store/vdir/ical_store.h"
#include "store/zones/ical_time_zones.h"
#include "store/cache/item_cache.h"
#include "store/cache/item_records.h"
#include "store/ical/ical_items.h"
#include "store/vdir/lazy_ical_store.h"
#include "store/module/module_file.h"

namespace halvik::testing {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

bridge::Moment fixedNow() { return sys_days(2026y / 12 / 15) + 12h; }

// Files that exercise every field of what a file yields and every way of reading a time.
void writeVariedStore(const IcalFolder& folder) {
  folder.event("zones.ics",
               "BEGIN:VEVENT\r\nUID:london\r\nSUMMARY:London\r\nLOCATION:Room 1\r\nURL:https://example.org/a\r\n"
               "DTSTART;TZID=Europe/London:20261105T090000\r\nDTEND;TZID=Europe/London:20261105T100000\r\nEND:VEVENT\r\n"
               "BEGIN:VEVENT\r\nUID:floating\r\nDTSTART:20261106T150000\r\nEND:VEVENT\r\n"
               "BEGIN:VTIMEZONE\r\nTZID:Custom Zone\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
               "TZOFFSETFROM:+0300\r\nTZOFFSETTO:+0300\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
               "BEGIN:VEVENT\r\nUID:embedded\r\nDTSTART;TZID=Custom Zone:20261107T180000\r\n"
               "DURATION:PT45M\r\nEND:VEVENT\r\n");
  folder.event("days.ics",
               "BEGIN:VEVENT\r\nUID:two-days\r\nDTSTART;VALUE=DATE:20261122\r\nDTEND;VALUE=DATE:20261124\r\nEND:VEVENT\r\n");
  folder.event("weekly.ics",
               "BEGIN:VEVENT\r\nUID:standup\r\nSUMMARY:Standup\r\n"
               "DTSTART;TZID=Europe/Berlin:20261005T093000\r\nDTEND;TZID=Europe/Berlin:20261005T094500\r\n"
               "RRULE:FREQ=WEEKLY\r\nEXDATE;TZID=Europe/Berlin:20261109T093000\r\n"
               "RDATE;TZID=Europe/Berlin:20261105T140000\r\nEND:VEVENT\r\n"
               "BEGIN:VEVENT\r\nUID:standup\r\nSUMMARY:Standup moved\r\n"
               "RECURRENCE-ID;TZID=Europe/Berlin:20261116T093000\r\n"
               "DTSTART;TZID=Europe/Berlin:20261117T110000\r\nDTEND;TZID=Europe/Berlin:20261117T111500\r\nEND:VEVENT\r\n");
  // A point in time exactly at a window's start, and a rule too dense to keep for long.
  folder.event("edges.ics",
               "BEGIN:VEVENT\r\nUID:instant\r\nDTSTART:20261101T000000Z\r\nEND:VEVENT\r\n"
               "BEGIN:VEVENT\r\nUID:hourly\r\nDTSTART:20261101T000000Z\r\nDURATION:PT1M\r\nRRULE:FREQ=HOURLY;INTERVAL=6;UNTIL=20271231T000000Z\r\nEND:VEVENT\r\n");
  folder.event("far.ics", "BEGIN:VEVENT\r\nDTSTART:20300110T100000Z\r\nDTEND:20300110T110000Z\r\nEND:VEVENT\r\n");
  folder.write(folder.calendars() + "/work/broken.ics", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n");
  folder.todo("milk.ics",
              "BEGIN:VTODO\r\nUID:milk\r\nSUMMARY:Buy milk\r\nDUE;TZID=Europe/Berlin:20261122T093000\r\n"
              "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;VALUE=DATE-TIME:20261122T083000Z\r\nEND:VALARM\r\n"
              "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VTODO\r\n");
  folder.todo("done.ics",
              "BEGIN:VTODO\r\nUID:done\r\nSUMMARY:caf\xE9\r\nDUE;VALUE=DATE:20261201\r\n"
              "STATUS:COMPLETED\r\nCOMPLETED:20261210T100000Z\r\nEND:VTODO\r\n");
  folder.todo("no-uid.ics", "BEGIN:VTODO\r\nDUE:20261203T120000Z\r\nEND:VTODO\r\n");
  folder.todo("floating-due.ics", "BEGIN:VTODO\r\nUID:floating-due\r\nDUE:20261204T080000\r\nEND:VTODO\r\n");
}

const char* const requests[] = {
    R"({"v":1,"op":"events","from":"2026-11-01T00:00:00Z","to":"2026-12-02T00:00:00Z"})",
    R"({"v":1,"op":"events","from":"2026-11-03T06:00:00+01:00","to":"2026-11-20T00:00:00+01:00"})",
    R"({"v":1,"op":"events","from":"2027-09-01T00:00:00Z","to":"2027-10-01T00:00:00Z","calendars":["work"]})",
    R"({"v":1,"op":"events","from":"2030-01-01T00:00:00Z","to":"2030-01-31T00:00:00Z"})",
    R"({"v":1,"op":"events","from":"2025-01-01T00:00:00Z","to":"2025-01-31T00:00:00Z"})",
    R"({"v":1,"op":"reminders"})",
    R"({"v":1,"op":"reminders","completedSince":"2026-12-01T00:00:00Z","lists":["home"]})",
};

// The answer line exactly as the bridge would write it.
std::string answerLine(bridge::CalendarStore& store, const std::string& request) {
  const store::IcalTimeZones zones;
  bridge::BridgeContext context{store, zones, bridge::Timeouts{5s, 5s}};
  const bridge::RequestLine line{bridge::RequestLine::Status::line, request};
  return bridge::answerRequest(line, context).line;
}

// Sets a file's times to these, as a careful rewrite that keeps them would.
void setTimes(const std::string& path, const struct stat& like) {
  const struct timespec times[2] = {like.st_atim, like.st_mtim};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

struct stat statOf(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info;
}

// Waits (a few milliseconds at most) until the file system's clock, which is coarser than
// the system's, has moved on from `since`, so that a change now gets another change time.
void waitForFileClockAfter(const std::string& folder, const struct timespec& since) {
  const std::string probe = folder + "/.probe";
  for (;;) {
    std::ofstream(probe) << "x";
    const struct stat now = statOf(probe);
    if (now.st_ctim.tv_sec != since.tv_sec || now.st_ctim.tv_nsec != since.tv_nsec) break;
  }
  fs::remove(probe);
}

class ItemCacheTest : public ::testing::Test {
 protected:
  // The file times of a store written just now count as settled, as they would a moment
  // later; RecentChangesAreNeverKept shows the real clock.
  store::CacheSettings settings(std::function<system_clock::time_point()> now = [] {
    return system_clock::now() + 1min;
  }) {
    return store::CacheSettings{cache.path() + "/halvik", std::move(now)};
  }
  static store::IcalStore storeWith(const std::string& root, std::optional<store::CacheSettings> cache) {
    return store::IcalStore{store::StoreRoot{root}, fixedNow, {}, store::IcalStore::defaultLockWait, std::move(cache)};
  }
  store::IcalStore cachedStore(const std::string& root) { return storeWith(root, settings()); }
  store::IcalStore cachedStore() { return cachedStore(folder.root()); }

  // Every request answers the same, to the byte, from a fresh store reading every file and
  // from stores that use the cache, twice over so that the second one reads what the
  // first kept.
  void expectSameAnswers(const std::string& when) { expectSameAnswers(when, folder.root()); }
  void expectSameAnswers(const std::string& when, const std::string& root,
                         const std::vector<std::string>& asked = {std::begin(requests), std::end(requests)}) {
    SCOPED_TRACE(when);
    store::IcalStore plain = storeWith(root, std::nullopt);
    for (int run = 0; run < 2; ++run) {
      store::IcalStore cached = cachedStore(root);
      for (const std::string& request : asked) {
        SCOPED_TRACE(request);
        EXPECT_EQ(answerLine(cached, request), answerLine(plain, request));
      }
    }
  }

  std::vector<std::string> cacheFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(cache.path() + "/halvik")) names.push_back(entry.path().string());
    return names;
  }
  // The cache of one kind folder, as the store reads it.
  store::ItemCache loadCache(const std::string& kindFolder) const {
    store::ItemCache kept(store::icalCacheIdentity(kindFolder));
    for (const std::string& file : cacheFiles()) {
      kept.adopt(readFile(file));
      if (kept.size() > 0) break;
    }
    return kept;
  }

  InTimeZone zone{"Europe/Berlin"};
  IcalFolder folder;
  TemporaryFolder cache;
};

TEST_F(ItemCacheTest, AnswersMatchReadingEveryFileThroughEveryKindOfEdit) {
  writeVariedStore(folder);
  expectSameAnswers("cold, then warm");
  const std::string work = folder.calendars() + "/work";
  const std::pair<const char*, std::function<void()>> edits[] = {
      {"rewritten in place, same size and modification time",
       [&] {
         const std::string path = work + "/days.ics";
         const struct stat before = statOf(path);
         waitForFileClockAfter(work, before.st_ctim);
         std::string text = readFile(path);
         text.replace(text.find("20261124"), 8, "20261125");
         std::ofstream(path, std::ios::binary | std::ios::in | std::ios::out) << text;
         setTimes(path, before);
       }},
      {"renamed over",
       [&] {
         folder.write(work + "/.new", IcalFolder::wrap("BEGIN:VEVENT\r\nUID:london\r\nSUMMARY:Moved\r\n"
                                                       "DTSTART:20261110T090000Z\r\nEND:VEVENT\r\n"));
         fs::rename(work + "/.new", work + "/zones.ics");
       }},
      {"new file",
       [&] { folder.event("new.ics", "BEGIN:VEVENT\r\nUID:new\r\nDTSTART:20261112T090000Z\r\nEND:VEVENT\r\n"); }},
      {"deleted file", [&] { fs::remove(folder.reminders() + "/home/milk.ics"); }},
      {"touched file", [&] { utimensat(AT_FDCWD, (work + "/weekly.ics").c_str(), nullptr, 0); }},
      {"collection renamed", [&] { fs::rename(work, folder.calendars() + "/office"); }},
      {"collection metadata changed",
       [&] {
         folder.write(folder.reminders() + "/home/displayname", "Home\n");
         folder.write(folder.reminders() + "/home/color", "#00FF00\n");
         chmod((folder.reminders() + "/home").c_str(), 0500);
       }},
      {"reminder completed by the bridge",
       [&] {
         store::IcalStore cached = cachedStore();
         ASSERT_NE(answerLine(cached, R"({"v":1,"op":"complete","id":"floating-due","done":true})").find("\"ok\":true"),
                   std::string::npos);
       }},
  };
  for (const auto& [name, edit] : edits) {
    edit();
    expectSameAnswers(name);
  }
}

TEST_F(ItemCacheTest, GeneratedStoresAnswerAlike) {
  TemporaryFolder generated;
  const std::string command = std::string(HALVIK_PYTHON " " HALVIK_GENERATE_STORE " ") + generated.path() + " 600";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string root = generated / "halvik";
  expectSameAnswers("cold, then warm", root);
  fs::remove(root + "/calendars/work/event-10.ics");
  fs::rename(root + "/calendars/home/event-11.ics", root + "/calendars/work/event-10.ics");
  utimensat(AT_FDCWD, (root + "/reminders/tasks/todo-0.ics").c_str(), nullptr, 0);
  expectSameAnswers("after edits", root);
}

TEST_F(ItemCacheTest, AnswersComeFromTheCacheOnlyWhileAFileKeepsItsKey) {
  const std::string path = folder.event("one.ics", "BEGIN:VEVENT\r\nUID:one\r\nSUMMARY:Real\r\n"
                                                   "DTSTART:20261105T090000Z\r\nEND:VEVENT\r\n");
  const char* request = requests[0];
  store::IcalStore first = cachedStore();
  answerLine(first, request);

  // Tamper with the kept records: an answer that shows them came from the cache.
  store::ItemCache kept = loadCache(folder.calendars());
  ASSERT_EQ(kept.size(), 1U);
  const store::CachedFile* entry = kept.find("work/one.ics");
  ASSERT_NE(entry, nullptr);
  std::vector<bridge::Event> events;
  ASSERT_TRUE(store::decodeEvents(entry->records, entry->from, entry->to, events));
  ASSERT_EQ(events.size(), 1U);
  events[0].title = "Kept";
  const store::CachedFile original = *entry;  // the entry itself goes with the next put
  kept.put("work/one.ics", original.key, original.from, original.to, store::encodeEvents(events));
  std::ofstream(cacheFiles().front(), std::ios::binary) << kept.text();

  store::IcalStore warm = cachedStore();
  EXPECT_NE(answerLine(warm, request).find("\"title\":\"Kept\""), std::string::npos);
  // The same records kept for a file alike in all but its device are another file's.
  store::FileKey elsewhere = original.key;
  ++elsewhere.device;
  kept.put("work/one.ics", elsewhere, original.from, original.to, store::encodeEvents(events));
  std::ofstream(cacheFiles().front(), std::ios::binary) << kept.text();
  store::IcalStore otherDevice = cachedStore();
  EXPECT_NE(answerLine(otherDevice, request).find("\"title\":\"Real\""), std::string::npos);
  utimensat(AT_FDCWD, path.c_str(), nullptr, 0);
  store::IcalStore touched = cachedStore();
  EXPECT_NE(answerLine(touched, request).find("\"title\":\"Real\""), std::string::npos);
}

// Two file systems may each hold a file of the same inode, size and times, as two fresh
// memory file systems do; a collection linked from one to the other holds another file,
// which must be read again.
TEST_F(ItemCacheTest, AFileOnAnotherFileSystemIsAnotherFile) {
  const std::string first = cache / "first", second = cache / "second";
  fs::create_directory(first);
  fs::create_directory(second);
  const std::string work = folder.calendars() + "/work";
  fs::remove(work);
  // Written with one write and nothing that looks at the file between (as some C++ libraries'
  // streams do), which would give its times to the nanosecond rather than by the tick.
  const auto writeEventTitled = [](const std::string& path, const std::string& title) {
    const std::string text = IcalFolder::wrap("BEGIN:VEVENT\r\nUID:one\r\nSUMMARY:" + title +
                                              "\r\nDTSTART:20261105T090000Z\r\nEND:VEVENT\r\n");
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const bool written = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0) close(fd);
    return written;
  };
  const int outcome = inOwnMountNamespace([&] {
    // Written within one tick of the file system's clock, the two files look alike but for
    // their device; a few tries find such a tick.
    for (int attempt = 0; attempt < 50; ++attempt) {
      for (const std::string& at : {first, second}) {
        umount2(at.c_str(), MNT_DETACH);
        if (mount("none", at.c_str(), "tmpfs", 0, "mode=0700") != 0) return noMountNamespace;
      }
      if (!writeEventTitled(first + "/one.ics", "Alpha") || !writeEventTitled(second + "/one.ics", "Bravo")) return 3;
      const struct stat a = statOf(first + "/one.ics"), b = statOf(second + "/one.ics");
      const bool alike = a.st_dev != b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
                         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
                         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
      if (!alike) continue;
      fs::create_directory_symlink(first, work);
      for (int run = 0; run < 2; ++run) {
        store::IcalStore cached = cachedStore();
        if (answerLine(cached, requests[0]).find("Alpha") == std::string::npos) return 2;
      }
      fs::remove(work);
      fs::create_directory_symlink(second, work);
      store::IcalStore cached = cachedStore();
      return answerLine(cached, requests[0]).find("Bravo") != std::string::npos ? 0 : 1;
    }
    return 4;
  });
  if (outcome == noMountNamespace) GTEST_SKIP() << "no file systems of our own to mount here";
  if (outcome == 4) GTEST_SKIP() << "no two files alike but for their device came about here";
  EXPECT_NE(outcome, 3) << "the files could not be written";
  EXPECT_NE(outcome, 2) << "the first file system's file was not answered";
  EXPECT_EQ(outcome, 0) << "the file on the other file system was answered from the cache";
}

// Files that parsing turned out to depend on (the zones that times named) are listed in the
// cache, and a change to one leaves no cache, for a reader that parses and for one that only
// answers from the cache alike; a reader that learned nothing of them lists them again.
// AWarmAnswerFollowsAChangedZoneFile shows it with a real zone, where a zone file can be
// mounted over.
TEST(ItemCacheDependencies, AChangedFileThatParsingDependedOnLeavesNoCache) {
  TemporaryFolder folder;
  const std::string zone = folder / "zone";
  std::ofstream(zone) << "first";
  const store::CacheIdentity parsing{"fixed\n", "library\n", [&] { return zone + "\n"; }};
  const store::CacheIdentity learnedNothing{"fixed\n", "library\n", {}};
  const store::CacheIdentity onlyReading{"fixed\n", std::nullopt, {}};
  store::ItemCache written(parsing);
  written.put("work/a.ics", store::FileKey{}, {}, {}, "records");
  const auto adopted = [](const store::CacheIdentity& identity, const std::string& text) {
    store::ItemCache cache(identity);
    cache.adopt(text);
    return cache;
  };
  const std::string text = written.text(), rewritten = adopted(learnedNothing, text).text();
  for (const std::string& kept : {text, rewritten}) {
    for (const auto* identity : {&parsing, &learnedNothing, &onlyReading}) EXPECT_EQ(adopted(*identity, kept).size(), 1U);
  }
  std::ofstream(zone) << "second";
  for (const std::string& kept : {text, rewritten}) {
    for (const auto* identity : {&parsing, &learnedNothing, &onlyReading}) EXPECT_EQ(adopted(*identity, kept).size(), 0U);
  }
}

// A second rewrite within one tick of the file system's clock can leave a file's key as it
// was; a file is kept only once its times are safely in the past.
TEST_F(ItemCacheTest, RecentChangesAreNeverKept) {
  const std::string path = folder.todo("t.ics", "BEGIN:VTODO\r\nUID:t\r\nSUMMARY:AAAA\r\nEND:VTODO\r\n");
  const struct stat before = statOf(path);
  store::IcalStore first = storeWith(folder.root(), settings(system_clock::now));
  answerLine(first, requests[5]);
  EXPECT_EQ(loadCache(folder.reminders()).find("home/t.ics"), nullptr);
  std::ofstream(path, std::ios::binary | std::ios::in | std::ios::out)
      << IcalFolder::wrap("BEGIN:VTODO\r\nUID:t\r\nSUMMARY:BBBB\r\nEND:VTODO\r\n");
  setTimes(path, before);
  store::IcalStore second = storeWith(folder.root(), settings(system_clock::now));
  EXPECT_NE(answerLine(second, requests[5]).find("BBBB"), std::string::npos);

  store::IcalStore later = storeWith(folder.root(), settings());
  answerLine(later, requests[5]);
  EXPECT_NE(loadCache(folder.reminders()).find("home/t.ics"), nullptr);
}

TEST_F(ItemCacheTest, ADamagedOrForeignCacheIsIgnoredAndRebuilt) {
  writeVariedStore(folder);
  expectSameAnswers("filled");
  std::map<std::string, std::string> good;
  for (const std::string& file : cacheFiles()) good[file] = readFile(file);
  const std::pair<const char*, std::function<std::string(std::string)>> damages[] = {
      {"truncated", [](std::string text) { return text.substr(0, text.size() / 2); }},
      {"one byte changed", [](std::string text) { return text[text.size() / 2] ^= 1, text; }},
      {"empty", [](std::string) { return std::string(); }},
      {"garbage", [](std::string text) { return std::string(text.size(), '\x7f'); }},
  };
  for (const auto& [name, damage] : damages) {
    for (const auto& [file, text] : good) std::ofstream(file, std::ios::binary) << damage(text);
    expectSameAnswers(name);
    for (const auto& [file, text] : good) EXPECT_EQ(readFile(file).size(), text.size()) << name << ": rebuilt";
  }
  {
    InTimeZone elsewhere{"America/New_York"};  // kept for another zone: no cache for this one
    expectSameAnswers("another time zone");
  }
  expectSameAnswers("back in the first zone");
}

TEST_F(ItemCacheTest, TheCacheStaysInAPrivateFolderOfTheUsersOwn) {
  writeVariedStore(folder);
  expectSameAnswers("filled");
  EXPECT_EQ(permissionsOf(cache.path() + "/halvik"), 0700U);
  ASSERT_EQ(cacheFiles().size(), 2U);
  for (const std::string& file : cacheFiles()) EXPECT_EQ(permissionsOf(file), 0600U) << file;

  // Links planted in place of the folder or of a cache file are not followed.
  TemporaryFolder elsewhere;
  const std::string planted = elsewhere / "target";
  std::ofstream(planted) << "untouched";
  for (const std::string& file : cacheFiles()) {
    fs::remove(file);
    fs::create_symlink(planted, file);
  }
  expectSameAnswers("cache files are links");
  EXPECT_EQ(readFile(planted), "untouched");
  fs::remove_all(cache.path() + "/halvik");
  fs::create_directory_symlink(elsewhere.path(), cache.path() + "/halvik");
  expectSameAnswers("cache folder is a link");
  EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere.path()), fs::directory_iterator()), 1);
}

TEST_F(ItemCacheTest, NothingIsWrittenIntoTheStore) {
  writeVariedStore(folder);
  const auto storeFiles = [&] {
    std::vector<std::string> all;
    for (const auto& entry : fs::recursive_directory_iterator(folder.root())) all.push_back(entry.path().string());
    std::sort(all.begin(), all.end());
    return all;
  };
  const std::vector<std::string> before = storeFiles();
  // As when XDG_CACHE_HOME names the store's own data folder, or a collection in it.
  for (const std::string& inside : {folder.root(), folder.root() + "/halvik", folder.calendars() + "/work/halvik"}) {
    SCOPED_TRACE(inside);
    store::IcalStore cached =
        storeWith(folder.root(), store::CacheSettings{inside, [] { return system_clock::now() + 1min; }});
    answerLine(cached, requests[0]);
    answerLine(cached, requests[5]);
  }
  EXPECT_EQ(storeFiles(), before);
}

TEST_F(ItemCacheTest, StoresFillingTheCacheAtOnceLeaveOneWholeCache) {
  writeVariedStore(folder);
  for (int i = 0; i < 300; ++i) {
    const std::string name = std::string("e").append(std::to_string(i));
    folder.event(name + ".ics",
                 std::string("BEGIN:VEVENT\r\nUID:").append(name).append("\r\nDTSTART:20261110T090000Z\r\nEND:VEVENT\r\n"));
  }
  std::vector<std::thread> bridges;
  for (int i = 0; i < 4; ++i) {
    bridges.emplace_back([&] {
      store::IcalStore cached = cachedStore();
      answerLine(cached, requests[0]);
    });
  }
  for (std::thread& t : bridges) t.join();
  EXPECT_EQ(loadCache(folder.calendars()).size(), 306U);  // every event file
  EXPECT_EQ(cacheFiles().size(), 1U);  // and no temporary file left behind
  expectSameAnswers("after filling at once");
}

// The bridge keeps what a run learned only after its answer is out: the work is handed
// over whole, writes nothing until it runs, and then leaves the same cache a run that
// wrote at once would have.
TEST_F(ItemCacheTest, KeepingTheCacheWaitsForTheWorkHandedOver) {
  writeVariedStore(folder);
  std::vector<std::function<void()>> handedOver;
  store::CacheSettings later = settings();
  later.later = [&](std::function<void()> work) { handedOver.push_back(std::move(work)); };
  store::IcalStore plain = storeWith(folder.root(), std::nullopt);
  for (const char* request : requests) {
    SCOPED_TRACE(request);
    store::IcalStore cached = storeWith(folder.root(), later);
    EXPECT_EQ(answerLine(cached, request), answerLine(plain, request));
  }
  ASSERT_FALSE(handedOver.empty());
  EXPECT_TRUE(cacheFiles().empty());
  for (const auto& work : handedOver) work();
  EXPECT_EQ(cacheFiles().size(), 2U);
  EXPECT_EQ(loadCache(folder.calendars()).size(), 6U);  // every events file
  expectSameAnswers("after the work handed over ran");
}

// A file can have far more events in a window than an answer holds; only its earliest are
// kept, and they answer a window inside the one they were read for only when they hold as
// many there as an answer can.
TEST_F(ItemCacheTest, FilesWithMoreEventsThanAnAnswerHoldsAnswerAlikeAndKeepLittle) {
  for (const char* name : {"every-second", "also-every-second"}) {
    folder.event(std::string(name) + ".ics", std::string("BEGIN:VEVENT\r\nUID:") + name +
                                                 "\r\nDTSTART:20261102T100000Z\r\nRRULE:FREQ=SECONDLY;COUNT=5000\r\nEND:VEVENT\r\n");
  }
  folder.event("hourly.ics", "BEGIN:VEVENT\r\nUID:hourly\r\nDTSTART;TZID=Europe/Berlin:20261101T003000\r\n"
                             "DURATION:PT10M\r\nRRULE:FREQ=HOURLY\r\nEND:VEVENT\r\n");
  folder.event("once.ics", "BEGIN:VEVENT\r\nUID:once\r\nDTSTART:20261102T100500Z\r\nEND:VEVENT\r\n");
  const auto window = [](const char* from, const char* to) {
    return std::string(R"({"v":1,"op":"events","from":")") + from + R"(","to":")" + to + R"("})";
  };
  const std::vector<std::string> asked = {
      window("2026-11-01T00:00:00Z", "2026-12-02T00:00:00Z"),
      window("2026-11-02T10:00:00Z", "2026-11-02T11:00:00Z"),  // inside, and full from what was kept
      window("2026-11-02T10:30:00Z", "2026-11-02T12:00:00Z"),  // inside, but past what was kept
      window("2026-11-15T00:00:00Z", "2026-11-16T00:00:00Z"),
      window("2027-02-01T00:00:00Z", "2027-02-02T00:00:00Z"),
  };
  store::IcalStore first = cachedStore();
  answerLine(first, asked[0]);
  const store::ItemCache kept = loadCache(folder.calendars());
  const store::CachedFile* entry = kept.find("work/every-second.ics");
  ASSERT_NE(entry, nullptr);
  std::vector<bridge::Event> events;
  bool complete = true;
  ASSERT_TRUE(store::decodeEvents(entry->records, entry->from, entry->to, events, complete));
  EXPECT_EQ(events.size(), bridge::maxItems);
  EXPECT_FALSE(complete);
  // Those that start after a given moment are counted, not made.
  std::vector<bridge::Event> early;
  std::size_t inWindow = 0;
  ASSERT_TRUE(store::decodeEvents(entry->records, entry->from, entry->to, early, complete, *events[99].start, inWindow));
  EXPECT_EQ(early.size(), 100U);
  EXPECT_EQ(inWindow, bridge::maxItems);
  expectSameAnswers("cold, then warm", folder.root(), asked);
}

// A reminders answer that takes longer than the bridge waits is given up on, and the bridge
// ends while the reading goes on: what was read by then must be kept, or the next run
// starts from nothing again and never answers.
TEST_F(ItemCacheTest, AReadingThatTakesLongKeepsWhatItReadAsItGoes) {
  for (const char* name : {"a", "b", "c", "d", "e"}) {
    folder.todo(std::string(name) + ".ics", std::string("BEGIN:VTODO\r\nUID:") + name + "\r\nSUMMARY:Task " + name +
                                                "\r\nEND:VTODO\r\n");
  }
  // Each reading of the clock comes five seconds after the one before.
  auto clock = std::make_shared<system_clock::time_point>(system_clock::now() + 1min);
  store::CacheSettings slow = settings([clock] { return *clock += 5s; });
  const std::string kindFolder = folder.reminders();
  store::CachedReading reading(slow, folder.root(), kindFolder, [&] { return store::icalCacheIdentity(kindFolder); },
                               fixedNow());
  std::promise<void> fourthReached, goOn;
  std::shared_future<void> released = goOn.get_future().share();
  int read = 0;
  const store::CachedReading::ReadTodos readTodos = [&](const std::string& text, const store::ItemSource& source) {
    if (++read == 4) {
      fourthReached.set_value();
      released.wait();  // as if the process ended here
    }
    const store::ParsedCalendar calendar = store::parseCalendar(text);
    std::vector<store::FoundTodo> todos;
    const auto places = store::todoPlaces(calendar.get(), source);
    const auto reminders = store::remindersInCalendar(calendar.get(), source);
    for (std::size_t i = 0; i < reminders.size(); ++i) todos.push_back({reminders[i], places[i]});
    return todos;
  };
  std::thread reader([&] { store::remindersOfFiles(reading, store::itemPaths(kindFolder, std::nullopt), readTodos); });
  fourthReached.get_future().wait();
  const store::ItemCache kept = loadCache(kindFolder);
  EXPECT_EQ(kept.size(), 3U);
  for (const char* name : {"home/a.ics", "home/b.ics", "home/c.ics"}) EXPECT_NE(kept.find(name), nullptr) << name;
  goOn.set_value();
  reader.join();
  EXPECT_EQ(loadCache(kindFolder).size(), 5U);
  expectSameAnswers("after a slow reading");
}

// The bridge answers from the cache alone, without loading the module that parses files,
// while the cache holds every file as it is; otherwise it needs the module.
TEST_F(ItemCacheTest, TheBridgeAnswersAWarmCacheWithoutTheParsingModule) {
  writeVariedStore(folder);
  store::StoreModuleLoader missingModule("");  // any call that needs it fails
  const auto bridgeStore = [&] {
    return store::LazyIcalStore(store::StoreRoot{folder.root()}, missingModule, settings(),
                                store::besideExecutable(store::icalModuleFile).value_or(""), fixedNow);
  };
  store::IcalStore plain = storeWith(folder.root(), std::nullopt);
  const std::string failed = R"("code":"failed")";
  for (std::size_t i = 0; i < std::size(requests); ++i) {
    const char* request = requests[i];
    SCOPED_TRACE(request);
    store::IcalStore filling = cachedStore();
    answerLine(filling, request);  // a first sight of each file
    answerLine(filling, request);  // and the horizon around the window
    store::LazyIcalStore warm = bridgeStore();
    const std::string line = answerLine(warm, request);
    // Records are kept for the span around the present; a window far from it is read anew.
    const bool nearThePresent = i < 2 || i > 4;
    if (nearThePresent || line.find(failed) == std::string::npos) {
      EXPECT_EQ(line, answerLine(plain, request));
    }
  }
  utimensat(AT_FDCWD, (folder.calendars() + "/work/weekly.ics").c_str(), nullptr, 0);
  utimensat(AT_FDCWD, (folder.reminders() + "/home/milk.ics").c_str(), nullptr, 0);
  for (const char* request : {requests[0], requests[5]}) {
    store::LazyIcalStore changed = bridgeStore();
    EXPECT_NE(answerLine(changed, request).find(failed), std::string::npos) << request;
  }
}

}  // namespace
}  // namespace halvik::testing
