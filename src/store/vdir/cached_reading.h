// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bridge/calendar_store.h"
#include "bridge/limits.h"
#include "shared/later_work.h"
#include "store/cache/cache_folder.h"
#include "store/cache/cache_identity.h"
#include "store/cache/item_cache.h"
#include "store/vdir/file_events.h"
#include "store/vdir/item_reading.h"
#include "store/vdir/reminder_identifiers.h"

namespace halvik::store {

// Where the store keeps what its item files yield between runs.
struct CacheSettings {
  std::string folder;  // see CacheFolder::pathFromEnvironment
  // The real time, which file times follow: a file changed within the last moments is not
  // kept, since a second change in the same tick of the file system's clock could leave
  // its key as it was.
  std::function<std::chrono::system_clock::time_point()> now = std::chrono::system_clock::now;
  // How often a reading that takes long keeps what it has read so far: a reminders search
  // is given 15 s, and a bridge that gives up on it ends at once. Kept every few seconds,
  // the next run goes on from there; kept well inside those 15 s, it is rarely cut off half
  // written (and a cache cut off is only a temporary file left unrenamed).
  std::chrono::milliseconds keepProgressEvery{4000};
  // Where the work of keeping what a whole run learned goes: at once when empty. The bridge
  // has it done once the answer is out, so that a run that learned much ends no later for it.
  LaterWork later = {};

  // The user's cache folder; none when the environment names none.
  static std::optional<CacheSettings> fromEnvironment();
};

// Reads item files of one kind folder for one request, from the cache where a file's key
// is unchanged since a run kept its records, and through the given reader for the others.
// Without settings, or where the cache folder cannot be used, every file is read. The
// answers are the same either way, to the byte. Several threads may read files at once;
// `finish` runs once after them.
class CachedReading {
 public:
  // A file's earliest `maxEvents` events that overlap [from, to), from its text (see
  // FileEvents); none when the file is past the store's limits for that span (a wider span
  // may cost more than a narrower one).
  using ReadEvents = std::function<std::optional<FileEvents>(const std::string& text, const ItemSource& source,
                                                             bridge::Moment from, bridge::Moment to,
                                                             std::size_t maxEvents)>;
  // A file's to-dos with their places, from its text.
  using ReadTodos = std::function<std::vector<FoundTodo>(const std::string& text, const ItemSource& source)>;

  // `identity` is worked out only when there is a cache folder to use. `now` is the store's
  // present: where windows far from it are asked now and then, the records kept are those
  // for the span around it. No file longer than `maxFileBytes` is read.
  CachedReading(const std::optional<CacheSettings>& settings, const std::string& storeRoot,
                const std::string& kindFolder, const std::function<CacheIdentity()>& identity,
                bridge::Moment now, std::size_t maxFileBytes = std::numeric_limits<std::size_t>::max());

  // The file's events that overlap [from, to): all of them, or at least its earliest
  // `maxEvents` (by start, then in the file's order), in the file's order. None when the
  // cache does not hold them and there is no `read` (a reader that answers only from the
  // cache). Events the cache holds that start after `latestStart` may be left out: no
  // answer can take them any more.
  std::optional<std::vector<bridge::Event>> events(const ItemPath& item, bridge::Moment from, bridge::Moment to,
                                                   const ReadEvents& read, std::size_t maxEvents,
                                                   bridge::Moment latestStart = bridge::Moment::max());
  // Adds the file's to-dos, all of them, to `out`; false, with `out` as it was, as for
  // events.
  bool todos(const ItemPath& item, const ReadTodos& read, std::vector<FoundTodo>& out);

  // Makes room for what reading `files` files may learn, so that it is not moved as it grows.
  void expectFiles(std::size_t files);

  // Whether a cache that an earlier run kept is at hand: without one, a reader that answers
  // only from the cache cannot answer.
  bool hasKeptCache() const { return cache_.adopted(); }

  // Keeps what this run learned, if anything, once every file of the collections it read
  // (all of them when `choice` is none) went through it: the cache then holds exactly those
  // files. The cache is folded and written through the settings' `later`; this reading
  // keeps nothing more after it.
  void finish(const bridge::CalendarStore::CalendarChoice& choice);

 private:
  std::string_view nameOf(const std::string& path) const;
  bool settled(const FileKey& key) const;
  // Writes the cache as it was found with what this run learned so far; called with
  // learnedLock_ held, while other threads may still read cache_.
  void keepProgress();
  // Records what a miss found: the file's records, or none to forget the file.
  void learn(const std::string& path, std::optional<FileKey> key, bridge::Moment from = {},
             bridge::Moment to = {}, std::string records = {});
  void learnUnread(const std::string& path, const std::function<std::string()>& nothing);

  std::string kindFolder_;
  std::optional<CacheFolder> folder_;
  std::string fileName_;
  CacheIdentity identity_;
  ItemCache cache_;
  bridge::Moment now_;
  std::size_t maxFileBytes_;
  std::chrono::system_clock::time_point start_;
  std::function<std::chrono::system_clock::time_point()> clock_;
  std::chrono::milliseconds keepProgressEvery_{0};
  std::chrono::system_clock::time_point lastKept_;
  std::atomic<std::size_t> reused_{0};
  struct Learned {
    std::string name;
    std::optional<FileKey> key;  // none: forget the file
    bridge::Moment from, to;
    std::string records;
  };
  std::mutex learnedLock_;
  std::vector<Learned> learned_;
  LaterWork later_;
  struct Keeping;
};

// The earliest `maxEvents` events of `paths` that overlap [from, to) (see EarliestEvents),
// in the files' order, through `reading`, which is then finished; none as soon as one file
// is not held by the cache and there is no `read`.
std::optional<std::vector<bridge::Event>> eventsOfFiles(CachedReading& reading, const std::vector<ItemPath>& paths,
                                                        const bridge::CalendarStore::CalendarChoice& choice,
                                                        bridge::Moment from, bridge::Moment to,
                                                        const CachedReading::ReadEvents& read,
                                                        std::size_t maxEvents = bridge::maxItems);

// Every reminder of the whole store, with their identifiers given (see giveIdentifiers);
// none as for events.
std::optional<std::vector<FoundTodo>> remindersOfFiles(CachedReading& reading,
                                                              const std::vector<ItemPath>& paths,
                                                              const CachedReading::ReadTodos& read);

}  // namespace halvik::store
