// SPDX-License-Identifier: MIT
#include "store/vdir/item_reading.h"

#include <fcntl.h>
#include <unistd.h>

namespace halvik::store {

// Turns the collections of a kind folder into the calendars the bridge hands out and into the item
// paths its readers walk. Collections are listed afresh on each call, so nothing is remembered
// between calls. An ItemPath carries what later steps need: its collection's identifier for
// sourceOf, and an open folder handle for stampOf.
bridge::Calendar calendarOf(const Collection& collection, bridge::EntityType type) {
  return {collection.identifier, collection.title, collection.accountTitle, collection.colour,
          type == bridge::EntityType::event ? bridge::eventEntityMask : bridge::reminderEntityMask};
}

std::vector<bridge::Calendar> calendarsOf(const StoreRoot& root, bridge::EntityType type) {
  std::vector<bridge::Calendar> result;
  for (const Collection& c : collections(root.kindFolder(type))) result.push_back(calendarOf(c, type));
  return result;
}

std::optional<bridge::Calendar> defaultReminderList(const StoreRoot& root) {
  const auto lists = collections(root.kindFolder(bridge::EntityType::reminder));
  if (lists.empty()) return std::nullopt;
  return calendarOf(lists.front(), bridge::EntityType::reminder);
}

// Reminder lists are searched first, so an identifier present under both kinds gives the reminder
// list.
std::optional<bridge::Calendar> calendarNamed(const StoreRoot& root, const std::string& identifier) {
  for (bridge::EntityType type : {bridge::EntityType::reminder, bridge::EntityType::event}) {
    for (const Collection& c : collections(root.kindFolder(type))) {
      if (c.identifier == identifier) return calendarOf(c, type);
    }
  }
  return std::nullopt;
}

// No choice means every collection, while an empty choice matches none.
bool chosen(const Collection& collection, const bridge::CalendarStore::CalendarChoice& choice) {
  if (!choice) return true;
  for (const bridge::Calendar& c : *choice) {
    if (c.identifier == collection.identifier) return true;
  }
  return false;
}

FolderHandle::FolderHandle(const std::string& path)
    : fd_(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

FolderHandle::~FolderHandle() {
  if (fd_ >= 0) close(fd_);
}

std::vector<ItemPath> itemPaths(const std::string& kindFolder, const bridge::CalendarStore::CalendarChoice& choice) {
  std::vector<ItemPath> paths;
  for (const Collection& collection : collections(kindFolder)) {
    if (!chosen(collection, choice)) continue;
    // One handle serves all items of the collection and is closed when the last ItemPath sharing
    // it goes, so keeping paths keeps the descriptor open.
    const auto folder = std::make_shared<const FolderHandle>(collection.path);
    for (std::string& path : itemFiles(collection.path)) {
      // The last value is where the file name starts: in "/c/work/a.ics" the folder takes 7
      // characters, so the name begins at 8.
      paths.push_back({std::move(path), collection.identifier, folder, collection.path.size() + 1});
    }
  }
  return paths;
}

std::optional<FileStamp> stampOf(const ItemPath& item) {
  // Without an open folder the full path is used; otherwise only the name is looked up, sparing
  // the walk through the parent folders.
  if (!item.folder || item.folder->fd() < 0) return stampOf(item.path);
  return stampAt(item.folder->fd(), item.path.c_str() + item.nameAt);
}

std::string stemOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t length = path.size() - start;
  // "/c/work/ab.ics" has a 6-character name and gives "ab"; a name under 4 characters is returned
  // whole, as the subtraction would wrap around.
  return path.substr(start, length >= 4 ? length - 4 : std::string::npos);  // item files end in ".ics"
}

ItemSource sourceOf(const ItemPath& item) { return {item.calendarIdentifier, stemOf(item.path)}; }

}  // namespace halvik::store
