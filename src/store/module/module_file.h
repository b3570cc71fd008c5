// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

namespace halvik::store {

// The path of `name` in the folder that really holds the running executable (symbolic links
// to it followed), or none when that folder cannot be told. Only that folder is looked in:
// no search path, nothing from the environment.
std::optional<std::string> besideExecutable(const std::string& name);

// Loads the shared object at `path` and gives the address of its symbol `entry`, or null
// when the file is missing, is not a regular file, could be changed by anyone but the owner
// of the running executable (it is writable by group or others, or owned by someone else),
// lies in a folder that anyone but that owner or root could add files to (writable by group
// or others, even with the sticky bit, or owned by someone else), or does not load. The
// folder is checked on a handle that the file is then opened through, and the file is
// checked and loaded through one open descriptor, so neither can be swapped between the
// check and the load. Loading it twice gives the same object.
void* loadModuleEntry(const std::string& path, const char* entry);

}  // namespace halvik::store
