// SPDX-License-Identifier: MIT
#include "store/cache/cache_folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <random>
#include <utility>

#include "shared/write_all.h"

namespace halvik::store {
namespace {

// Keeps cache files in one private folder, reached through a directory descriptor that is checked
// when opened and then owned by the object. Reading checks a file's type, owner, size and first
// bytes before mapping it, and the mapping outlives the closed file descriptor. Writing takes an
// exclusive flock on the folder, fills a temporary file there and renames it over the final name.
// Opening, reading and replacing report failure as an empty optional or false.
bool isOwn(const struct stat& info) { return info.st_uid == geteuid(); }

// Whether the file begins with `start`, read from its first byte.
bool startsWith(int fd, std::string_view start) {
  std::string head(start.size(), '\0');
  std::size_t at = 0;
  while (at < head.size()) {
    const ssize_t n = pread(fd, head.data() + at, head.size() - at, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    // The file ended before the prefix was filled, so it is too short to match.
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return head == start;
}

// The real path that `path` has or would have once made: its nearest existing folder with
// links resolved, and the rest as written.
std::optional<std::string> resolved(const std::string& path) {
  std::string existing = path, rest;
  char real[PATH_MAX];
  while (realpath(existing.c_str(), real) == nullptr) {
    const std::size_t slash = existing.rfind('/');
    // Only a missing path is worth shortening. Other errors, such as a link loop, give none, which
    // isInside takes as being inside.
    if (errno != ENOENT || slash == std::string::npos || slash == 0) return std::nullopt;
    // With only /home/u present, /home/u/.cache/halvik loses /halvik and then /.cache, leaving
    // rest as /.cache/halvik.
    rest = existing.substr(slash) + rest;
    existing.erase(slash);
  }
  return std::string(real) + rest;
}

bool isInside(const std::string& path, const std::string& folder) {
  const auto p = resolved(path);
  if (!p) return true;  // unsure: stay out
  char real[PATH_MAX];
  if (realpath(folder.c_str(), real) == nullptr) return false;  // no store yet
  const std::string f = real;
  // A shared prefix is not enough: /data/store2 begins with /data/store but lies beside it, so a
  // slash must follow. The root already ends in one.
  return *p == f || (p->size() > f.size() && p->compare(0, f.size(), f) == 0 && (f == "/" || (*p)[f.size()] == '/'));
}

}  // namespace

void makePrivateFolders(const std::string& path) {
  // For /a/b/c the loop makes /a and /a/b, and the call after it makes the last folder. Results
  // are ignored because existing folders fail here as well; open learns the outcome by opening the
  // path again.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0700);
  }
  mkdir(path.c_str(), 0700);
}

std::optional<std::string> CacheFolder::pathFromEnvironment() {
  const char* cacheHome = getenv("XDG_CACHE_HOME");
  if (cacheHome != nullptr && cacheHome[0] == '/') return std::string(cacheHome) + "/halvik";
  const char* home = getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache/halvik";
  return std::nullopt;
}

std::optional<CacheFolder> CacheFolder::open(const std::string& path, const std::string& storeRoot) {
  if (isInside(path, storeRoot)) return std::nullopt;
  // O_NOFOLLOW refuses a link only as the last component; links higher up are followed, hence the
  // comparison of resolved paths above.
  const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(path.c_str(), flags);
  if (fd < 0 && errno == ENOENT) {
    makePrivateFolders(path);
    fd = ::open(path.c_str(), flags);
  }
  if (fd < 0) return std::nullopt;
  // From here the object owns the descriptor, so the early returns below close it.
  CacheFolder folder(fd);
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || !isOwn(info)) return std::nullopt;
  // Mode 0755 leaves 055 under this mask and is tightened to 0700; 0700 leaves nothing and is not
  // touched.
  if ((info.st_mode & 077) != 0 && fchmod(fd, 0700) != 0) return std::nullopt;
  return folder;
}

CacheFolder::CacheFolder(CacheFolder&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

CacheFolder& CacheFolder::operator=(CacheFolder&& other) noexcept {
  // The old descriptor moves into other and is closed by its destructor.
  std::swap(fd_, other.fd_);
  return *this;
}

CacheFolder::~CacheFolder() {
  if (fd_ >= 0) close(fd_);
}

MappedText::MappedText(MappedText&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedText& MappedText::operator=(MappedText&& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  return *this;
}

MappedText::~MappedText() {
  if (data_ != nullptr) munmap(const_cast<void*>(data_), size_);
}

std::optional<MappedText> CacheFolder::read(const std::string& name, std::string_view start,
                                            std::size_t maxBytes) const {
  // Opened as item files are: only what names a regular file, without waiting, and checked
  // again on the handle, since the name may have been given to something else in between.
  struct stat info {};
  if (fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  const int fd = openat(fd_, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<MappedText> text;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && isOwn(info) && info.st_size >= 0 &&
      static_cast<std::uint64_t>(info.st_size) <= maxBytes && startsWith(fd, start)) {
    const auto size = static_cast<std::size_t>(info.st_size);
    // mmap rejects a length of zero, so an empty file gets an empty text instead of none. It gets
    // this far only when start is empty too.
    if (size == 0) {
      text.emplace();
    } else if (void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0); data != MAP_FAILED) {
      text.emplace(data, size);
    }
  }
  close(fd);
  return text;
}

void CacheFolder::holdForWriting() const { flock(fd_, LOCK_EX | LOCK_NB); }

bool CacheFolder::replace(const std::string& name, const std::string& text) const {
  while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
  }
  const bool replaced = writeAndRename(name, text);
  // The lock belongs to the open folder handle, so this also ends a mark set earlier by
  // holdForWriting on the same handle.
  flock(fd_, LOCK_UN);
  return replaced;
}

bool CacheFolder::writeAndRename(const std::string& name, const std::string& text) const {
  std::random_device random;
  // The temporary file sits in the same folder because a rename cannot cross file systems. O_EXCL
  // makes a name clash fail instead of writing into another writer's file.
  const std::string temporary = "." + name + "." + std::to_string(getpid()) + "-" + std::to_string(random()) + ".tmp";
  const int fd = openat(fd_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // A cache needs no flush to disk: a copy lost or torn by a crash reads as no cache.
  bool ok = fchmod(fd, 0600) == 0 && writeAll(fd, text);
  // close comes first in the expression so that it runs even after a failed write, and its own
  // error also prevents the rename.
  ok = close(fd) == 0 && ok;
  ok = ok && renameat(fd_, temporary.c_str(), fd_, name.c_str()) == 0;
  if (!ok) unlinkat(fd_, temporary.c_str(), 0);
  return ok;
}

}  // namespace halvik::store
