// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace halvik::store {

// Everything besides the item files that decides what they yield: the program's own files,
// the user's time zone and the zone data, and which kind folder is read. A cache kept under
// another identity is no cache.
struct CacheIdentity {
  // What every reader of the cache works out for itself.
  std::string fixed;
  // Further files, one path a line, whose versions decide what files yield and which only
  // the reader that parses files knows (the iCalendar library it loaded). A reader that only
  // answers from the cache has none and checks the files that the cache lists instead.
  std::optional<std::string> dependencies;
  // For the reader that parses files: the files, one path a line, that what it parsed so far
  // turned out to depend on as well (the system zones that times named). Asked for when the
  // cache is written; a cache lists these besides the ones it was adopted with.
  std::function<std::string()> learnedDependencies;
};

// `moduleFile` is the store module that parses files, wherever the reader runs.
CacheIdentity cacheIdentity(const std::string& kindFolder, const std::string& moduleFile,
                            std::optional<std::string> dependencies,
                            std::function<std::string()> learnedDependencies = {});

// Each listed file's path with its device, inode, size and times, or "missing".
std::string stampsOf(std::string_view paths);

}  // namespace halvik::store
