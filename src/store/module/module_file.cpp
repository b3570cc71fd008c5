// SPDX-License-Identifier: MIT
#include "store/module/module_file.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace halvik::store {
namespace {

bool trustworthy(const struct stat& module, const struct stat& executable) {
  return S_ISREG(module.st_mode) && (module.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
         module.st_uid == executable.st_uid;
}

// Whoever may add files to the folder may put any module there, one of the right owner
// included (a link to the bridge and to some other module of root's can be made in any
// folder that all may write to, sticky or not). So only the executable's owner, or root,
// may be able to write it.
bool trustworthyFolder(const struct stat& folder, const struct stat& executable) {
  return S_ISDIR(folder.st_mode) && (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
         (folder.st_uid == executable.st_uid || folder.st_uid == 0);
}

// A read-only handle on `name` in the folder at `folderPath`, if both can be trusted to be
// as the executable's owner left them; -1 otherwise. The file is opened through the handle
// on the folder that was checked.
int openTrusted(const std::string& folderPath, const std::string& name) {
  struct stat executable{};
  if (::stat("/proc/self/exe", &executable) != 0) return -1;
  const int folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return -1;
  struct stat folderInfo{}, module{};
  int fd = -1;
  if (::fstat(folder, &folderInfo) == 0 && trustworthyFolder(folderInfo, executable)) {
    fd = ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  }
  ::close(folder);
  if (fd >= 0 && (::fstat(fd, &module) != 0 || !trustworthy(module, executable))) {
    ::close(fd);
    fd = -1;
  }
  return fd;
}

}  // namespace

std::optional<std::string> besideExecutable(const std::string& name) {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) return std::nullopt;
  const std::string executable(path, static_cast<std::size_t>(length));
  const std::size_t slash = executable.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  return executable.substr(0, slash + 1) + name;
}

void* loadModuleEntry(const std::string& path, const char* entry) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return nullptr;
  const int fd = openTrusted(slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1));
  if (fd < 0) return nullptr;
  // The loader reads the very file checked above through its descriptor.
  const std::string opened = "/proc/self/fd/" + std::to_string(fd);
  void* handle = ::dlopen(opened.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) {
    ::close(fd);
    return nullptr;
  }
  // A loaded module stays for the life of the process, and so does its descriptor: the
  // loader knows a module by the name it was opened under, so a second module opened under
  // a reused descriptor number would be taken for the first.
  return ::dlsym(handle, entry);
}

}  // namespace halvik::store
