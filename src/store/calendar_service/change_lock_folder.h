// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

namespace halvik::store {

// The folder that bridges on the calendar service lock while one of them reads a to-do
// again, changes it and writes it back (see FolderLock): "halvik" in the user's runtime
// folder ($XDG_RUNTIME_DIR), else in the user's cache folder, made with mode 0700 when
// missing. None when neither can be had.
std::optional<std::string> changeLockFolder();

}  // namespace halvik::store
