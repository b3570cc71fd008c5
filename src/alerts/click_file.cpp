// SPDX-License-Identifier: MIT
#include "alerts/click_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "alerts/keeper_folder.h"
#include "shared/write_all.h"

namespace halvik::alerts {
namespace {

// Closes the descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

bool isOwnDirectory(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

}  // namespace

std::string clickFileText(const std::string& thread, double nowSeconds) {
  const auto at = static_cast<std::int64_t>(std::trunc(nowSeconds * 1000.0));
  return nlohmann::json{{"thread", thread}, {"at", at}}.dump();
}

ClickFileOutcome writeClickFile(const std::string& keeper, const std::string& text, pid_t pid) {
  const Descriptor folder(openFolderWithoutLinks(keeper));
  if (folder.get() < 0 || !isOwnDirectory(folder.get())) return ClickFileOutcome::folderRefused;

  const std::string temporary = std::string(clickFileName) + "." + std::to_string(pid) + ".tmp";
  ::unlinkat(folder.get(), temporary.c_str(), 0);
  {
    const Descriptor file(::openat(folder.get(), temporary.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0) return ClickFileOutcome::notCreated;
    // The mode given at creation is narrowed by the umask; this sets it whole.
    const bool complete = ::fchmod(file.get(), 0600) == 0 && writeAll(file.get(), text) &&
                          ::fsync(file.get()) == 0;
    if (!complete) {
      ::unlinkat(folder.get(), temporary.c_str(), 0);
      return ClickFileOutcome::notCreated;
    }
  }
  if (::renameat(folder.get(), temporary.c_str(), folder.get(), clickFileName) == 0) {
    return ClickFileOutcome::written;
  }
  // Where a rename cannot replace in one step, remove the old file and move again; a reader
  // then briefly sees no open.json, never a partial one.
  ::unlinkat(folder.get(), clickFileName, 0);
  if (::renameat(folder.get(), temporary.c_str(), folder.get(), clickFileName) == 0) {
    return ClickFileOutcome::written;
  }
  return ClickFileOutcome::notMoved;
}

}  // namespace halvik::alerts
