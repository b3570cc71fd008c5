// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/calendar_store.h"
#include "store/vdir/item_files.h"
#include "store/vdir/vdir.h"

namespace halvik::store {

// An open handle on a collection's folder, shared by the paths listed from it.
class FolderHandle {
 public:
  explicit FolderHandle(const std::string& path);
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;
  ~FolderHandle();
  int fd() const { return fd_; }

 private:
  int fd_;
};

// One item file and the collection it belongs to.
struct ItemPath {
  std::string path;
  std::string calendarIdentifier;
  // The folder the file was listed in, and where its name starts in `path`: a file's stamp
  // is looked up there, without walking the whole path again for every file.
  std::shared_ptr<const FolderHandle> folder = {};
  std::size_t nameAt = 0;
};

// The stamp of the item file, links followed; none for anything but a regular file.
std::optional<FileStamp> stampOf(const ItemPath& item);

// Where an item came from: its collection and the file's name without ".ics", which
// identifies items that carry no UID.
struct ItemSource {
  std::string calendarIdentifier;
  std::string fileStem;
};

bridge::Calendar calendarOf(const Collection& collection, bridge::EntityType type);
std::vector<bridge::Calendar> calendarsOf(const StoreRoot& root, bridge::EntityType type);
// The first reminder list in the store's order; a user chooses another with its order file.
std::optional<bridge::Calendar> defaultReminderList(const StoreRoot& root);
// The reminder list or calendar with that identifier, lists first.
std::optional<bridge::Calendar> calendarNamed(const StoreRoot& root, const std::string& identifier);
bool chosen(const Collection& collection, const bridge::CalendarStore::CalendarChoice& choice);

// The item files of the chosen collections of a kind folder, in the store's order.
std::vector<ItemPath> itemPaths(const std::string& kindFolder, const bridge::CalendarStore::CalendarChoice& choice);
std::string stemOf(const std::string& path);
ItemSource sourceOf(const ItemPath& item);

// How many threads read `files` item files at once: each file stands alone, and reading
// and parsing them is where the time goes; but a thread costs more than a few files.
inline std::size_t readerThreads(std::size_t files) {
  constexpr std::size_t filesPerWorker = 256;
  return std::clamp<std::size_t>(std::min<std::size_t>(std::thread::hardware_concurrency(), files / filesPerWorker), 1, 8);
}

// Runs `work(worker, begin, end)` for `workers` equal shares of [0, files) at once, the
// first on the calling thread.
template <typename Work>
void shareOut(std::size_t files, std::size_t workers, Work work) {
  const auto run = [&](std::size_t w) { work(w, files * w / workers, files * (w + 1) / workers); };
  std::vector<std::thread> helpers;
  for (std::size_t w = 1; w < workers; ++w) helpers.emplace_back(run, w);
  run(0);
  for (std::thread& t : helpers) t.join();
}

// What `read(item, out)` gathers from every file of `paths`, in their order; none as soon
// as one `read` returns false.
template <typename Item, typename Read>
std::optional<std::vector<Item>> collectFromItemFiles(const std::vector<ItemPath>& paths, Read read) {
  const std::size_t workers = readerThreads(paths.size());
  // Most files hold one item: the first part has room for all of them, so that the others
  // join it without moving it, and no item is moved twice.
  std::vector<std::vector<Item>> parts(workers);
  parts[0].reserve(paths.size());
  for (std::size_t w = 1; w < workers; ++w) parts[w].reserve(paths.size() / workers + 1);
  std::atomic<bool> gaveUp{false};
  shareOut(paths.size(), workers, [&](std::size_t worker, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end && !gaveUp.load(std::memory_order_relaxed); ++i) {
      if (!read(paths[i], parts[worker])) gaveUp = true;
    }
  });
  if (gaveUp) return std::nullopt;
  std::vector<Item>& all = parts[0];
  for (std::size_t w = 1; w < workers; ++w) std::move(parts[w].begin(), parts[w].end(), std::back_inserter(all));
  return std::move(all);
}

}  // namespace halvik::store
