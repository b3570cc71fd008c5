// SPDX-License-Identifier: MIT
#include "alerts/linux/bundle_workspace.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <plist/plist.h>

extern char** environ;

namespace halvik::alerts {

std::optional<std::string> bundleInfo(const std::string& bundlePath, const char* key) {
  // Binary mode, because a property list may be in its binary form and must reach the parser byte
  // for byte.
  std::ifstream file(bundlePath + "/Contents/Info.plist", std::ios::binary);
  if (!file) return std::nullopt;
  std::stringstream content;
  content << file.rdbuf();
  const std::string text = content.str();
  // Stays null when the text cannot be parsed, which is the one sign of failure tested below.
  plist_t root = nullptr;
  plist_from_memory(text.data(), static_cast<uint32_t>(text.size()), &root);
  if (root == nullptr) return std::nullopt;
  std::optional<std::string> value;
  if (plist_get_node_type(root) == PLIST_DICT) {
    // The node still belongs to `root`, so it is not freed by itself and must not be used after
    // plist_free(root).
    plist_t node = plist_dict_get_item(root, key);
    if (node != nullptr && plist_get_node_type(node) == PLIST_STRING) {
      char* s = nullptr;
      // The library hands out an allocated copy. It is copied again into `value` before being
      // freed, and an empty string counts as no entry.
      plist_get_string_val(node, &s);
      if (s != nullptr && *s != '\0') value = s;
      free(s);
    }
  }
  plist_free(root);
  return value;
}

std::optional<std::string> BundleWorkspace::bundleIdentifier(const std::string& path) {
  return bundleInfo(path, "CFBundleIdentifier");
}

// The executable sits in "<bundle>/Contents/MacOS"; outside a bundle, its own folder stands
// for one, as it does on the original platform.
std::string BundleWorkspace::ownBundlePath() {
  std::error_code error;
  // With the error code, a failed read gives an empty path instead of throwing. The result is then
  // "", in which Notifier::halvikApp finds no ".app" folder.
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::filesystem::path folder = executable.parent_path();
  // For "/opt/A.app/Contents/MacOS/a" both names match and the result is "/opt/A.app"; for
  // "/usr/bin/a" it is "/usr/bin".
  if (folder.filename() == "MacOS" && folder.parent_path().filename() == "Contents") {
    return folder.parent_path().parent_path().string();
  }
  return folder.string();
}

void BundleWorkspace::openApplication(const std::string& path, std::function<void(bool)> done) {
  const std::optional<std::string> name = bundleInfo(path, "CFBundleExecutable");
  // The name is appended to Contents/MacOS, so a slash could lead out of that folder, and the two
  // dot names are folders, not programs.
  if (!name || name->find('/') != std::string::npos || *name == "." || *name == "..") {
    done(false);
    return;
  }
  const std::string executable = path + "/Contents/MacOS/" + *name;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2}) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // In a new session the application no longer shares the poster's terminal or process group, so
  // signals sent to those do not reach it.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  char* argv[] = {const_cast<char*>(executable.c_str()), nullptr};
  pid_t pid = 0;
  // Success means that the process was launched, not that it came up properly: nothing here waits
  // for it.
  const bool started =
      posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // Runs on the caller's thread, before openApplication returns.
  done(started);
}

}  // namespace halvik::alerts
