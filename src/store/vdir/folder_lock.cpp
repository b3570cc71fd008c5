// SPDX-License-Identifier: MIT
#include "store/vdir/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace halvik::store {
namespace {

// The folder is busy only for as long as one bridge writes and syncs one small file, so
// short naps with a little growth find it free soon after it is.
constexpr std::chrono::milliseconds firstNap{1}, longestNap{20};

bool heldByAnother(int error) { return error == EWOULDBLOCK || error == EINTR; }

}  // namespace

std::optional<FolderLock> FolderLock::acquire(const std::string& folder, std::chrono::milliseconds wait) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (auto nap = firstNap;; nap = std::min(nap * 2, longestNap)) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return FolderLock(fd);
    if (!heldByAnother(errno)) {  // this file system cannot lock: go on without
      close(fd);
      return FolderLock(-1);
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(nap, deadline - now));
  }
  close(fd);
  return std::nullopt;
}

FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

// Closing the only descriptor of the open folder releases the lock.
FolderLock::~FolderLock() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace halvik::store
