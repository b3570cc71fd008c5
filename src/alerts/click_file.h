// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <sys/types.h>

namespace halvik::alerts {

inline constexpr const char* clickFileName = "open.json";

// The click file's text: {"thread":…,"at":…}, compact, `at` in whole milliseconds since 1970
// truncated toward zero.
std::string clickFileText(const std::string& thread, double nowSeconds);

enum class ClickFileOutcome {
  written,
  folderRefused,  // not a directory of the real user's own, or reached through a link
  notCreated,     // the temporary file could not be made; the old open.json is untouched
  notMoved,       // the temporary file is written but stays under its temporary name
};

// Writes the click file into the keeper folder so that a reader never sees a partial one.
// The folder is opened once, without following a symbolic link in any part of its path (see
// openFolderWithoutLinks), and checked on that handle; everything after is done relative to
// it, so swapping the folder, or any folder above it, for a link cannot send the file
// elsewhere. The temporary file
// "open.json.<pid>.tmp" is created exclusively with mode 0600 whatever the umask (a leftover
// of that name is removed first), flushed, and renamed over open.json in one step.
ClickFileOutcome writeClickFile(const std::string& keeper, const std::string& text, pid_t pid);

}  // namespace halvik::alerts
