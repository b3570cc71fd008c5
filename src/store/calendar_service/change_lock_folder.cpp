// SPDX-License-Identifier: MIT
#include "store/calendar_service/change_lock_folder.h"

#include <sys/stat.h>

#include <cstdlib>

#include "store/cache/cache_folder.h"

namespace halvik::store {
namespace {

bool isFolder(const std::string& path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<std::string> madeFolder(const std::string& path) {
  makePrivateFolders(path);
  return isFolder(path) ? std::optional(path) : std::nullopt;
}

}  // namespace

std::optional<std::string> changeLockFolder() {
  // The runtime folder lives as long as the user's session and is the user's alone.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/' && isFolder(runtime)) {
    if (auto folder = madeFolder(std::string(runtime) + "/halvik")) return folder;
  }
  if (const auto cache = CacheFolder::pathFromEnvironment()) return madeFolder(*cache);
  return std::nullopt;
}

}  // namespace halvik::store
