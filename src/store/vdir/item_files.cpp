// SPDX-License-Identifier: MIT
#include "store/vdir/item_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string_view>

#include "shared/write_all.h"

namespace halvik::store {
namespace {

// Reads item files together with a stamp of the version read, and writes them so that a reader
// finds either the old text or the whole new one. Both writers take one path: temporaryPath names
// a hidden file in the target's folder, writeWhole fills and flushes it, a rename moves it into
// place, and syncFolder flushes the folder's entry. A replacement needs the ItemFile that
// readItemFile gave, since its stamp decides whether the rename may happen. Temporaries left by a
// process that ended early are found again by their names.
FileStamp stampFrom(const struct stat& info) {
  return {info.st_ino,
          info.st_size,
          static_cast<long long>(info.st_mtim.tv_sec),
          info.st_mtim.tv_nsec,
          static_cast<mode_t>(info.st_mode & 07777),
          static_cast<long long>(info.st_ctim.tv_sec),
          info.st_ctim.tv_nsec,
          info.st_dev};
}

// A hidden name ending in .tmp: no reader of the folder takes it for an item.
constexpr std::string_view temporaryPrefix = ".halvik-", temporarySuffix = ".tmp";

// In the target's own folder because a rename cannot cross file systems. Should two names ever
// clash, O_EXCL in writeWhole makes the later writer fail instead of sharing the file.
std::string temporaryPath(const std::string& folder) {
  std::random_device random;
  return folder + "/" + std::string(temporaryPrefix) + std::to_string(getpid()) + "-" +
         std::to_string(random()) + std::string(temporarySuffix);
}

// The strict comparison demands something between the 8 characters of the prefix and the 4 of the
// suffix, so a name needs at least 13.
bool isTemporaryName(std::string_view name) {
  return name.size() > temporaryPrefix.size() + temporarySuffix.size() && name.starts_with(temporaryPrefix) &&
         name.ends_with(temporarySuffix);
}

bool writeWhole(const std::string& path, const std::string& text, mode_t mode) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // fchmod sets the mode exactly, where one given to open would be cut by the umask. The flush
  // comes before the caller's rename, so that a crash does not leave the item's name on text that
  // never reached the disk.
  bool ok = fchmod(fd, mode) == 0 && writeAll(fd, text) && fsync(fd) == 0;
  // close stands first so that it runs even after a failed step; its own error also counts as a
  // failed write.
  ok = close(fd) == 0 && ok;
  if (!ok) unlink(path.c_str());
  return ok;
}

// Failures are ignored: the rename has already happened, so the change is in place whatever this
// gives.
void syncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // "/x/a.ics" gives "/x", "/a.ics" gives "/" and a bare "a.ics" gives ".".
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

void removeStaleTemporaries(const std::string& folder, std::chrono::system_clock::time_point now) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  const auto staleBefore = now - temporaryFileLifetime;
  while (const dirent* entry = readdir(dir)) {
    if (!isTemporaryName(entry->d_name)) continue;
    struct stat info {};
    if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
    const auto written = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
    if (written < staleBefore) unlinkat(dirfd(dir), entry->d_name, 0);
  }
  closedir(dir);
}

int openRegularFile(const std::string& path, struct stat* info) {
  struct stat own {};
  if (info == nullptr) info = &own;
  if (stat(path.c_str(), info) != 0 || !S_ISREG(info->st_mode)) return -1;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  // Checked again on the handle: the name may have been given to something else between.
  if (fstat(fd, info) != 0 || !S_ISREG(info->st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

std::optional<FileStamp> stampOf(const std::string& path) { return stampAt(AT_FDCWD, path.c_str()); }

std::optional<FileStamp> stampAt(int folder, const char* name) {
  struct stat info {};
  if (fstatat(folder, name, &info, 0) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return stampFrom(info);
}

std::optional<ItemFile> readItemFile(const std::string& path, std::size_t maxBytes) {
  struct stat info {};
  const int fd = openRegularFile(path, &info);
  if (fd < 0) return std::nullopt;
  std::optional<ItemFile> file;
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (static_cast<std::size_t>(info.st_size) <= maxBytes) {
    ItemFile read{path, std::string(static_cast<std::size_t>(info.st_size), '\0'), stampFrom(info)};
    std::size_t at = 0;
    while (at < read.text.size()) {
      const ssize_t n = ::read(fd, read.text.data() + at, read.text.size() - at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    // A file that shrank after fstat ends the loop early, and the unread tail of zero bytes is cut
    // off here.
    read.text.resize(at);
    file = std::move(read);
  }
  close(fd);
  return file;
}

bool replaceIfUnchanged(const ItemFile& read, const std::string& text) {
  const std::string folder = folderOf(read.path);
  const std::string temporary = temporaryPath(folder);
  if (!writeWhole(temporary, text, read.stamp.mode)) return false;
  // Compared only after the slow write and flush, which leaves other writers just the moment
  // between this check and the rename.
  const auto now = stampOf(read.path);
  if (!now || !(*now == read.stamp) || rename(temporary.c_str(), read.path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  syncFolder(folder);
  return true;
}

bool createExclusively(const std::string& folder, const std::string& name, const std::string& text) {
  const std::string temporary = temporaryPath(folder);
  if (!writeWhole(temporary, text, 0600)) return false;
  const std::string target = folder + "/" + name;
  // The kernel tests for the name and moves the file in one step; a plain rename would overwrite
  // an existing item.
  const bool moved = renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0;
  if (!moved) unlink(temporary.c_str());
  else syncFolder(folder);
  return moved;
}

}  // namespace halvik::store
