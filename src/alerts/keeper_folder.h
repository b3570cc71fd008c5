// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

namespace halvik::alerts {

// The keeper folder as the notification carries it: its real path at posting, with every
// link on the way resolved (a keeper below /var is below /private/var on macOS), so that a
// click can open exactly that folder and follow no link at all. None when it cannot be
// resolved.
std::optional<std::string> realKeeperPath(const std::string& keeper);

// A read-only handle on the folder at the absolute `path`, opened without following a
// symbolic link in any of its components; -1 when there is one, or the path is relative or
// names no folder. Where the kernel resolves a whole path that way (openat2 with
// RESOLVE_NO_SYMLINKS on Linux 5.6 and later) it does; elsewhere the path is walked with
// openFolderComponentByComponent.
int openFolderWithoutLinks(const std::string& path);

// The same, one component at a time from the root, each opened relative to the one before
// and none of them followed if it is a link. Used where the kernel cannot resolve a path
// without links, and by tests wherever they run.
int openFolderComponentByComponent(const std::string& path);

}  // namespace halvik::alerts
