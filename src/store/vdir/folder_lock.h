// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace halvik::store {

// An exclusive lock on one collection folder, which every bridge that replaces an item file
// of the folder holds from re-reading the file to renaming its new version into place, so
// that no two bridges interleave those steps.
//
// It is flock(2) on the folder itself: nothing is created in a folder that vdirsyncer syncs,
// opening it needs only read permission, a folder reached through a symbolic link is locked
// as the folder the link leads to, and the kernel releases the lock when its holder ends,
// however it ends, so a killed bridge never leaves it held.
class FolderLock {
 public:
  // Waits at most `wait` for the lock (checking at short intervals, so that a zero wait
  // tries once). None when another holder kept it that long or the folder cannot be
  // opened. On a file system that cannot lock folders at all the lock holds nothing, and only
  // the file stamps guard the change, as they guard it against writers that take no lock.
  static std::optional<FolderLock> acquire(const std::string& folder, std::chrono::milliseconds wait);

  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&&) = delete;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace halvik::store
