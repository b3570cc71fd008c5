// SPDX-License-Identifier: MIT
#include "store/vdir/cached_reading.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>

#include "shared/stable_hash.h"
#include "store/cache/item_records.h"
#include "store/ical/event_prefilter.h"
#include "store/vdir/earliest_events.h"
#include "store/vdir/item_files.h"

namespace halvik::store {
namespace {

using bridge::Moment;
using namespace std::chrono;

// A file changed less than this long before the run began is read but not kept: coarse
// file system clocks tick in up to two seconds.
constexpr auto settleTime = seconds(2);

// A file with more occurrences over the horizon than this (a daily event for a year has
// fewer) is kept for the one window asked: such rules are rare, and a long list of them
// would slow every run.
constexpr std::size_t maxKeptOccurrences = 1000;

// The largest cache file that is read. A store of 50,000 items keeps under 10 MiB, so a
// file past this is damage or a plant: mapping it would cost seconds and its size in memory.
constexpr std::size_t maxCacheBytes = std::size_t{256} << 20;

// The span a parsed events file is kept for: the window with weeks before and a year
// after, on a fixed grid, so that the windows a dashboard asks for day after day fall in
// the same span.
struct Span {
  Moment from, to;
  bool holds(Moment windowFrom, Moment windowTo) const { return from <= windowFrom && windowTo <= to; }
};

Span horizonFor(Moment from, Moment to) {
  using Grid = duration<std::int64_t, std::ratio<28 * 86400>>;
  const Moment start = floor<Grid>(from) - Grid(1);
  return {std::min(start, from), std::max(start + Grid(16), to)};
}

std::string fileNameFor(const std::string& kindFolder) {
  // A stable short name per store; the identity inside the file is what is checked.
  char name[32];
  std::snprintf(name, sizeof name, "items-%016llx", static_cast<unsigned long long>(stableHash(kindFolder)));
  return name;
}

bool isInCollection(std::string_view name, const bridge::CalendarStore::CalendarChoice& choice) {
  if (!choice) return true;
  const std::string_view collection = name.substr(0, name.find('/'));
  return std::any_of(choice->begin(), choice->end(),
                     [&](const bridge::Calendar& c) { return c.identifier == collection; });
}

}  // namespace

std::optional<CacheSettings> CacheSettings::fromEnvironment() {
  auto folder = CacheFolder::pathFromEnvironment();
  if (!folder) return std::nullopt;
  return CacheSettings{std::move(*folder)};
}

CachedReading::CachedReading(const std::optional<CacheSettings>& settings, const std::string& storeRoot,
                             const std::string& kindFolder, const std::function<CacheIdentity()>& identity,
                             Moment now, std::size_t maxFileBytes)
    : kindFolder_(kindFolder),
      identity_(settings ? identity() : CacheIdentity{}),
      cache_(identity_),
      now_(now),
      maxFileBytes_(maxFileBytes) {
  if (!settings) return;
  start_ = settings->now();
  clock_ = settings->now;
  keepProgressEvery_ = settings->keepProgressEvery;
  later_ = settings->later;
  lastKept_ = start_;
  folder_ = CacheFolder::open(settings->folder, storeRoot);
  if (!folder_) return;
  fileName_ = fileNameFor(kindFolder);
  if (auto text = folder_->read(fileName_, cache_.start(), maxCacheBytes)) cache_.adopt(std::move(*text));
}

std::string_view CachedReading::nameOf(const std::string& path) const {
  return std::string_view(path).substr(kindFolder_.size() + 1);
}

bool CachedReading::settled(const FileKey& key) const {
  const auto latest = start_ - settleTime;
  const auto at = [](std::int64_t s, std::int64_t ns) {
    return system_clock::time_point(duration_cast<system_clock::duration>(seconds(s) + nanoseconds(ns)));
  };
  return at(key.modifiedSeconds, key.modifiedNanoseconds) < latest && at(key.changedSeconds, key.changedNanoseconds) < latest;
}

void CachedReading::learn(const std::string& path, std::optional<FileKey> key, Moment from, Moment to,
                          std::string records) {
  if (!folder_) return;
  if (key && !settled(*key)) key.reset();
  std::lock_guard guard(learnedLock_);
  learned_.push_back({std::string(nameOf(path)), key, from, to, key ? std::move(records) : std::string()});
  if (const auto now = clock_(); now - lastKept_ >= keepProgressEvery_) {
    keepProgress();
    lastKept_ = now;
  }
}

void CachedReading::keepProgress() {
  ItemCache kept(identity_);
  kept.reserve(cache_.size() + learned_.size());
  cache_.forEach([&](std::string_view name, const CachedFile& file) {
    kept.put(std::string(name), file.key, file.from, file.to, std::string(file.records));
  });
  for (const Learned& file : learned_) {
    if (file.key) kept.put(file.name, *file.key, file.from, file.to, file.records);
    else kept.erase(file.name);
  }
  if (kept.writable()) folder_->replace(fileName_, kept.text());
}

std::optional<std::vector<bridge::Event>> CachedReading::events(const ItemPath& item, Moment from, Moment to,
                                                                const ReadEvents& read, std::size_t maxEvents,
                                                                Moment latestStart) {
  const std::string& path = item.path;
  std::vector<bridge::Event> events;
  const CachedFile* entry = folder_ ? cache_.visit(nameOf(path)) : nullptr;
  bool seenBefore = false, keepsThePresent = false;
  if (entry) {
    if (const auto key = fileKeyOf(stampOf(item)); key && entry->key == *key) {
      const Span span{entry->from, entry->to};
      bool complete = true;
      std::size_t inWindow = 0;
      // Records of only the earliest events over their span answer a window inside it
      // when they hold as many there as an answer can: any event not kept starts later.
      if (span.holds(from, to) &&
          decodeEvents(entry->records, from, to, events, complete, latestStart, inWindow) &&
          (complete || inWindow >= maxEvents)) {
        ++reused_;
        return events;
      }
      events.clear();
      seenBefore = true;
      keepsThePresent = span.holds(now_, now_);
    }
  }
  if (!read) return std::nullopt;
  const auto file = readItemFile(path, maxFileBytes_);
  if (!file) {
    learnUnread(path, [] { return encodeEvents({}); });
    return events;
  }
  // The version read, as its handle told it.
  const std::optional<FileKey> key = folder_ ? std::optional(keyOf(file->stamp)) : std::nullopt;
  // A file seen for the first time is read as cheaply as without a cache: only what can
  // reach the window is parsed, and only for the window. Seen again, unchanged, with
  // another window, it is parsed for the whole horizon, and later windows in that horizon
  // need no reading at all.
  const Span window{from, to};
  if (const auto dates = seenBefore ? std::nullopt : plainDatesOf(file->text); dates && dates->clearlyOutside(from, to)) {
    if (key) {
      const Span horizon = horizonFor(from, to);
      const Span kept = dates->clearlyOutside(horizon.from, horizon.to) ? horizon : window;
      learn(path, key, kept.from, kept.to, encodeEvents({}));
    }
    return events;
  }
  Span kept = key && seenBefore ? horizonFor(from, to) : window;
  const ItemSource source = sourceOf(item);
  std::optional<FileEvents> found;
  if (!(kept.from == from && kept.to == to)) {
    // Past the limits over the horizon (perhaps not over the window alone), or with more
    // events there than are worth keeping: kept for the window asked only.
    found = read(file->text, source, kept.from, kept.to, std::max(maxKeptOccurrences, maxEvents));
    if (!found || !found->complete) found.reset();
  }
  if (!found) {
    kept = window;
    found = read(file->text, source, from, to, maxEvents);
  }
  if (!found) found.emplace();
  for (const bridge::Event& e : found->events) {
    if (overlapsWindow(*e.start, *e.end, from, to)) events.push_back(e);
  }
  // A glance far from the present leaves the records for the present in place.
  if (key && !(keepsThePresent && !kept.holds(now_, now_))) {
    learn(path, key, kept.from, kept.to, encodeEvents(found->events, found->complete));
  }
  return events;
}

bool CachedReading::todos(const ItemPath& item, const ReadTodos& read, std::vector<FoundTodo>& out) {
  const std::string& path = item.path;
  const std::size_t before = out.size();
  if (const CachedFile* kept = folder_ ? cache_.visit(nameOf(path)) : nullptr) {
    // Decoded straight into the answer's list: most files hold one to-do.
    if (const auto key = fileKeyOf(stampOf(item));
        key && kept->key == *key && decodeTodos(kept->records, stemOf(path), out)) {
      ++reused_;
      return true;
    }
    out.resize(before);
  }
  if (!read) return false;
  const auto file = readItemFile(path, maxFileBytes_);
  if (!file) {
    learnUnread(path, [] { return encodeTodos({}); });
    return true;
  }
  std::vector<FoundTodo> todos = read(file->text, sourceOf(item));
  if (folder_) learn(path, keyOf(file->stamp), {}, {}, encodeTodos(todos));
  std::move(todos.begin(), todos.end(), std::back_inserter(out));
  return true;
}

// A file too long to read yields nothing for as long as it keeps its key; any other file
// that could not be read is forgotten, and tried again next time.
void CachedReading::learnUnread(const std::string& path, const std::function<std::string()>& nothing) {
  if (!folder_) return;
  const auto key = fileKeyOf(path);
  if (key && static_cast<std::uint64_t>(key->size) > maxFileBytes_) {
    learn(path, key, Moment::min(), Moment::max(), nothing());
  } else {
    learn(path, std::nullopt);
  }
}

void CachedReading::expectFiles(std::size_t files) {
  if (folder_) learned_.reserve(files);
}

// What a run learned and the cache it read, handed over to be folded together and written.
struct CachedReading::Keeping {
  ItemCache cache;
  CacheFolder folder;
  std::string fileName;
  std::vector<Learned> learned;
  bridge::CalendarStore::CalendarChoice choice;

  void write() {
    // Every file the reading went through visited its entry: the others are gone.
    std::vector<std::string_view> gone;
    cache.forEach([&](std::string_view name, const CachedFile& file) {
      if (!file.visited && isInCollection(name, choice)) gone.push_back(name);
    });
    // Written when there was none, even empty: the next run then knows it has the whole cache.
    bool changed = !gone.empty() || !cache.adopted();
    for (std::string_view name : gone) cache.erase(name);
    cache.reserve(learned.size());
    for (Learned& file : learned) {
      if (file.key) {
        cache.put(std::move(file.name), *file.key, file.from, file.to, std::move(file.records));
        changed = true;
      } else {
        changed = cache.erase(file.name) || changed;
      }
    }
    if (!changed || !cache.writable()) return;
    // One that would never be read again is not written.
    if (const std::string text = cache.text(); text.size() <= maxCacheBytes) folder.replace(fileName, text);
  }
};

void CachedReading::finish(const bridge::CalendarStore::CalendarChoice& choice) {
  if (!folder_) return;
  // The common case, every file of the whole cache found unchanged, costs nothing more.
  if (!choice && learned_.empty() && reused_ == cache_.size() && cache_.adopted()) return;
  // Asked here, where the parsing's own threads and locks are still at hand.
  cache_.settleDependencies();
  folder_->holdForWriting();
  auto keeping = std::make_shared<Keeping>(Keeping{std::move(cache_), std::move(*folder_), fileName_,
                                                   std::move(learned_), choice});
  folder_.reset();
  runLater(later_, [keeping] { keeping->write(); });
}

std::optional<std::vector<bridge::Event>> eventsOfFiles(CachedReading& reading, const std::vector<ItemPath>& paths,
                                                        const bridge::CalendarStore::CalendarChoice& choice,
                                                        Moment from, Moment to,
                                                        const CachedReading::ReadEvents& read, std::size_t maxEvents) {
  if (read) reading.expectFiles(paths.size());
  EarliestEvents earliest(maxEvents);
  std::atomic<bool> gaveUp{false};
  shareOut(paths.size(), readerThreads(paths.size()), [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end && !gaveUp.load(std::memory_order_relaxed); ++i) {
      // Events that start after the latest the store holds so far cannot reach the answer
      // once it holds an answer's worth: the cache's records of them are passed over.
      auto found = reading.events(paths[i], from, to, read, maxEvents, earliest.latestUseful());
      if (!found) gaveUp = true;
      else earliest.add(i, std::move(*found));
    }
  });
  if (gaveUp) return std::nullopt;
  reading.finish(choice);
  return earliest.take();
}

std::optional<std::vector<FoundTodo>> remindersOfFiles(CachedReading& reading,
                                                              const std::vector<ItemPath>& paths,
                                                              const CachedReading::ReadTodos& read) {
  if (read) reading.expectFiles(paths.size());
  auto todos = collectFromItemFiles<FoundTodo>(
      paths, [&](const ItemPath& item, std::vector<FoundTodo>& out) { return reading.todos(item, read, out); });
  if (!todos) return std::nullopt;
  reading.finish(std::nullopt);
  giveIdentifiers(*todos);
  return todos;
}

}  // namespace halvik::store
