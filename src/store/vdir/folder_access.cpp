// SPDX-License-Identifier: MIT
#include "store/vdir/folder_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace halvik::store {
namespace {

bool inGroup(gid_t group) {
  if (group == getegid()) return true;
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  if (getgroups(count, groups.data()) < 0) return false;
  for (gid_t g : groups) {
    if (g == group) return true;
  }
  return false;
}

}  // namespace

bool makeFolders(const std::string& path);

int folderStatus(const std::string& folder) {
  if (folder.empty()) return 0;
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0) return errno == ENOENT ? 0 : 2;
  if (!S_ISDIR(info.st_mode)) return 2;
  mode_t bits = info.st_mode & 07;
  if (info.st_uid == geteuid()) bits = (info.st_mode >> 6) & 07;
  else if (inGroup(info.st_gid)) bits = (info.st_mode >> 3) & 07;
  const bool read = bits & 04, write = bits & 02, search = bits & 01;
  if (read && write && search) return 3;
  if (write && search) return 4;
  if (read && !write) return 1;
  return 2;  // read and write without search among them: nothing inside can be opened
}

// Every missing folder on the way is made with mode 0700: the store holds private data.
bool makeFolders(const std::string& path) {
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    const std::string prefix = path.substr(0, at);
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

namespace {

// A small metadata file, made only where there is none; a part-written one is removed.
void writeNewFile(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const bool whole = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  if (!whole) unlink(path.c_str());
}

}  // namespace

bool createKindFolder(const std::string& folder, const std::string& firstCollection,
                      const std::string& firstTitle) {
  if (folder.empty() || folder[0] != '/' || !makeFolders(folder)) return false;
  const std::string collection = folder + "/" + firstCollection;
  if (mkdir(collection.c_str(), 0700) != 0 && errno != EEXIST) return false;
  writeNewFile(collection + "/displayname", firstTitle);
  // A user who syncs a list of their own in later (vdirsyncer brings no order files) finds
  // new reminders going there, not into this one that no server sees.
  writeNewFile(collection + "/order", "inf\n");
  return true;
}

}  // namespace halvik::store
