// SPDX-License-Identifier: MIT
#include "alerts/keeper_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#if defined(__linux__) && __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#include <sys/syscall.h>
#define HALVIK_HAS_OPENAT2 1
#endif

namespace halvik::alerts {
namespace {

constexpr int keeperFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Folders on the way need only be searchable, not readable.
#if defined(O_PATH)
constexpr int passingOn = O_PATH | O_DIRECTORY | O_CLOEXEC;
#elif defined(O_SEARCH)
constexpr int passingOn = O_SEARCH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int passingOn = keeperFlags;
#endif

}  // namespace

std::optional<std::string> realKeeperPath(const std::string& keeper) {
  char real[PATH_MAX];
  if (::realpath(keeper.c_str(), real) == nullptr) return std::nullopt;
  return std::string(real);
}

int openFolderWithoutLinks(const std::string& path) {
  if (!path.starts_with('/')) return -1;
#ifdef HALVIK_HAS_OPENAT2
  struct open_how how {};
  how.flags = keeperFlags;
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
  // A kernel older than 5.6, or a sandbox that does not let the call through, says so; any
  // other failure is the path's.
  if (fd >= 0 || (errno != ENOSYS && errno != EPERM && errno != EINVAL && errno != E2BIG)) {
    return static_cast<int>(fd);
  }
#endif
  return openFolderComponentByComponent(path);
}

int openFolderComponentByComponent(const std::string& path) {
  if (!path.starts_with('/')) return -1;
  // The components, without the empty ones that "//" or a final "/" make.
  std::vector<std::string> components;
  for (std::size_t at = 0; at < path.size();) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    if (end > at) components.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  const auto flagsFor = [&](std::size_t i) { return i + 1 >= components.size() ? keeperFlags : passingOn; };
  int folder = ::open("/", components.empty() ? keeperFlags : passingOn);
  for (std::size_t i = 0; i < components.size() && folder >= 0; ++i) {
    const int next = ::openat(folder, components[i].c_str(), flagsFor(i) | O_NOFOLLOW);
    ::close(folder);
    folder = next;
  }
  return folder;
}

}  // namespace halvik::alerts
