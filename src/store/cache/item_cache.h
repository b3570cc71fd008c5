// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bridge/moment.h"
#include "shared/entry_pool.h"
#include "store/cache/cache_folder.h"
#include "store/cache/cache_identity.h"
#include "store/vdir/item_files.h"

namespace halvik::store {

class RecordWriter;

// What tells one version of an item file from another without reading it: a rewrite in
// place moves the change time even when it keeps the size and sets the modification time
// back, a rename over the file brings another inode, and a collection linked to another file
// system brings another device, on which the same inode, size and times may well exist.
struct FileKey {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
  std::int64_t changedSeconds = 0, changedNanoseconds = 0;
  bool operator==(const FileKey&) const = default;
};

// The key of a regular file, following links; none for anything else or a missing file.
std::optional<FileKey> fileKeyOf(const std::string& path);
std::optional<FileKey> fileKeyOf(const std::optional<FileStamp>& stamp);
// The key of the version that was read.
FileKey keyOf(const FileStamp& stamp);

// One item file's records as a run left them (see item_records.h).
struct CachedFile {
  FileKey key;
  // For events: the span over which the records hold every occurrence of the file; a
  // request outside it reads the file again. Unused for reminders.
  bridge::Moment from{}, to{};
  std::string_view records;  // held by the cache that gave it
  bool visited = false;  // see ItemCache::visit
};

// The records of one kind folder's item files, by their names below it
// ("collection/file.ics"), and the text they are kept in between runs.
// Moved, it keeps every entry and record it gave valid: they point into the adopted text
// and into strings it holds by node.
class ItemCache {
 public:
  // A text written under another identity (see CacheIdentity) is no cache for this one.
  ItemCache() = default;
  explicit ItemCache(CacheIdentity identity) : identity_(std::move(identity)) {}

  // Takes the entries of a text that `text()` wrote. A text that is truncated, corrupt, of
  // another format or another identity leaves the cache empty.
  void adopt(std::string text);
  void adopt(MappedText text);

  const CachedFile* find(std::string_view name) const;
  // As `find`, and marks the entry as belonging to a file that is still there. Threads may
  // visit entries at once, each entry from one thread.
  const CachedFile* visit(std::string_view name);
  // The name and the records are taken over.
  void put(std::string name, const FileKey& key, bridge::Moment from, bridge::Moment to, std::string records);
  // Room for this many more entries, so that adding them does not rebuild the index.
  void reserve(std::size_t more) { files_.reserve(files_.size() + more); }
  bool erase(std::string_view name);  // false: there was no such entry
  template <typename Visit>
  void forEach(Visit visit) const {
    for (const auto& [name, file] : files_) visit(name, file);
  }
  std::size_t size() const { return files_.size(); }
  // Whether it took a whole text that `text()` wrote, empty or not.
  bool adopted() const { return adoptedWhole_; }

  // Whether `text()` would name every file that decides what item files yield: always for a
  // reader that parses files, and for one that only answers from the cache once it took a
  // whole cache that names them.
  bool writable() const { return identity_.dependencies.has_value() || adoptedWhole_; }

  // Works out now which files the text will name (see CacheIdentity::learnedDependencies),
  // for a text written later by a process that has only the calling thread.
  void settleDependencies() { settledDependencies_ = dependenciesToWrite(); }

  // Every entry, with a checksum over the whole so that damage reads as no cache.
  std::string text() const;
  // What every text that `adopt` takes for this identity begins with: a file that does not
  // is passed over before it is read any further.
  std::string start() const;

 private:
  CacheIdentity identity_;
  std::string dependencies_;  // as written, and as checked when adopted
  std::optional<std::string> settledDependencies_;
  bool adoptedWhole_ = false;
  std::string adoptedCopy_;
  MappedText adoptedMap_;
  void adoptText(std::string_view text);
  void writeStart(RecordWriter& out) const;
  std::string dependenciesToWrite() const;
  std::deque<std::string> owned_;
  // The index's entries come from a pool of the cache's own, never given back one by one
  // (a warm run adopts one entry per item file). Held by pointer, so that a moved cache
  // keeps its entries where they are.
  std::unique_ptr<EntryPool> entries_ = std::make_unique<EntryPool>();
  PooledMap<std::string_view, CachedFile> files_{entries_.get()};
};

}  // namespace halvik::store
