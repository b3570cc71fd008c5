// SPDX-License-Identifier: MIT
#include "store/cache/cache_identity.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvik::store {
namespace {

// Builds text that changes along with the things a cached result depends on. Each stamped path
// gives one line with device, inode, size and both change times, or the word missing, so a file
// that appears later alters the text as well. One entry point stamps a newline-separated list of
// paths; the other joins the folder, program, module and zone data into a fixed part and passes
// the dependencies on without reading them.
std::string stampLine(std::string_view path) {
  const std::string name(path);
  struct stat info {};
  if (stat(name.c_str(), &info) != 0) return name + " missing\n";
  return name + " " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + " " +
         std::to_string(info.st_size) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
         std::to_string(info.st_mtim.tv_nsec) + " " + std::to_string(info.st_ctim.tv_sec) + "." +
         std::to_string(info.st_ctim.tv_nsec) + "\n";
}

std::string linkOf(const std::string& path) {
  char target[4096];
  const ssize_t n = readlink(path.c_str(), target, sizeof target);
  // readlink adds no terminating NUL, so the length comes from its result. A path that is no link
  // fails and gets an empty target.
  return path + " -> " + (n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string()) + "\n";
}

std::string zoneFolder() {
  const char* folder = getenv("TZDIR");
  return folder != nullptr && folder[0] != '\0' ? folder : "/usr/share/zoneinfo";
}

// The file the C library reads the user's zone from, as tzset() chooses it; none for a
// zone spelled out in TZ itself.
std::string userZoneFile(const char* tz) {
  if (tz == nullptr) return "/etc/localtime";
  std::string name = tz;
  if (!name.empty() && name[0] == ':') name.erase(0, 1);
  if (name.empty()) return zoneFolder() + "/UTC";
  // With TZDIR unset, :Europe/Berlin becomes /usr/share/zoneinfo/Europe/Berlin.
  return name[0] == '/' ? name : zoneFolder() + "/" + name;
}

}  // namespace

std::string stampsOf(std::string_view paths) {
  std::string stamps;
  while (!paths.empty()) {
    const std::size_t end = paths.find('\n');
    if (const std::string_view path = paths.substr(0, end); !path.empty()) stamps += stampLine(path);
    // The last path needs no line feed after it, and blank lines are skipped.
    paths.remove_prefix(end == std::string_view::npos ? paths.size() : end + 1);
  }
  return stamps;
}

CacheIdentity cacheIdentity(const std::string& kindFolder, const std::string& moduleFile,
                            std::optional<std::string> dependencies,
                            std::function<std::string()> learnedDependencies) {
  std::string fixed = kindFolder + "\n";
  // The running program, the module that parses files, and the zone data both read.
  fixed += stampLine("/proc/self/exe") + stampLine(moduleFile);
  const char* tz = getenv("TZ");
  // Unset and empty are kept apart because they select different zone files: /etc/localtime and
  // UTC.
  fixed += tz == nullptr ? std::string("TZ unset\n") : "TZ=" + std::string(tz) + "\n";
  const std::string zoneFile = userZoneFile(tz);
  // stat follows links, so the stamp describes the target; the link line adds which name it points
  // to.
  fixed += linkOf(zoneFile) + stampLine(zoneFile);
  fixed += stampLine(zoneFolder()) + stampLine(zoneFolder() + "/tzdata.zi");
  return {std::move(fixed), std::move(dependencies), std::move(learnedDependencies)};
}

}  // namespace halvik::store
