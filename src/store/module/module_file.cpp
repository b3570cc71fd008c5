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
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return nullptr;
  struct stat module{}, executable{};
  void* found = nullptr;
  if (::fstat(fd, &module) == 0 && ::stat("/proc/self/exe", &executable) == 0 &&
      trustworthy(module, executable)) {
    // The loader reads the very file checked above through its descriptor.
    const std::string opened = "/proc/self/fd/" + std::to_string(fd);
    if (void* handle = ::dlopen(opened.c_str(), RTLD_LAZY | RTLD_LOCAL)) found = ::dlsym(handle, entry);
  }
  ::close(fd);
  return found;
}

}  // namespace halvik::store
