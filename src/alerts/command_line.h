// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace halvik::alerts {

using Arguments = std::vector<std::string>;

// The argument that follows the first one equal to `name`, scanning from argument 0. Taken
// as it is, even when it looks like an option; none when `name` is absent or last.
std::optional<std::string> argument(const Arguments& arguments, const std::string& name);

// 1 to 64 ASCII letters, digits and hyphens.
bool isThreadId(const std::string& text);

// An absolute path without NUL to a directory of the real user's own, named by the path
// itself: a symbolic link to a directory is refused, as is another user's directory. Every
// file-system error reads as false.
bool isKeeperFolder(const std::string& path);

struct PostRequest {
  std::string title;     // cut to 80 characters; "Halvik" when not given
  std::string subtitle;  // cut to 80 characters; empty when not given
  std::string body;      // cut to 300 characters
  std::string thread;
  std::string keeper;  // the real path of the folder given (see realKeeperPath)
};

// The post request of a `post` command line, or none when it is bad (exit status 64).
// Checks in order body, thread, keeper; the file system is touched only for the keeper,
// and only after the first two passed.
std::optional<PostRequest> readPostRequest(const Arguments& arguments);

}  // namespace halvik::alerts
