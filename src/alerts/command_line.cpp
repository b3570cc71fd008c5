// SPDX-License-Identifier: MIT
#include "alerts/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "alerts/keeper_folder.h"
#include "text/graphemes.h"
#include "text/valid_utf8.h"

namespace halvik::alerts {
namespace {

constexpr std::size_t maxTitle = 80;
constexpr std::size_t maxSubtitle = 80;
constexpr std::size_t maxBody = 300;
// Compared with a byte count in isThreadId, which accepts ASCII alone, so bytes and characters
// agree there.
constexpr std::size_t maxThreadId = 64;
constexpr const char* defaultTitle = "Halvik";

}  // namespace

std::optional<std::string> argument(const Arguments& arguments, const std::string& name) {
  const auto found = std::find(arguments.begin(), arguments.end(), name);
  // The end test must come first, since `found + 1` is valid only when something was found.
  // {"post", "--body"} finds the name at index 1, has nothing after it and gives none.
  if (found == arguments.end() || found + 1 == arguments.end()) return std::nullopt;
  return *(found + 1);
}

bool isThreadId(const std::string& text) {
  // An empty text needs its own refusal: all_of is true for an empty range.
  if (text.empty() || text.size() > maxThreadId) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

bool isKeeperFolder(const std::string& path) {
  if (!path.starts_with('/')) return false;
  // c_str() ends at the first NUL for the system calls below, so they would check a shorter path
  // than the string holds.
  if (path.find('\0') != std::string::npos) return false;
  struct stat followed {};
  if (::stat(path.c_str(), &followed) != 0 || !S_ISDIR(followed.st_mode)) return false;
  struct stat itself {};
  if (::lstat(path.c_str(), &itself) != 0) return false;
  if (itself.st_uid != ::getuid()) return false;
  return S_ISDIR(itself.st_mode);
}

std::optional<PostRequest> readPostRequest(const Arguments& arguments) {
  const auto body = argument(arguments, "--body");
  if (!body) return std::nullopt;
  const auto thread = argument(arguments, "--thread");
  if (!thread || !isThreadId(*thread)) return std::nullopt;
  const auto givenKeeper = argument(arguments, "--keeper");
  if (!givenKeeper || !isKeeperFolder(*givenKeeper)) return std::nullopt;
  // isKeeperFolder accepts links higher up in the path. They are resolved now because a click
  // opens the stored path without following any link and would fail on one.
  const auto keeper = realKeeperPath(*givenKeeper);
  if (!keeper) return std::nullopt;
  // Shown texts are made well-formed first, so a cut can only fall between characters.
  const auto shown = [](const std::string& text, std::size_t limit) {
    return text::firstCharacters(text::toValidUtf8(text), limit);
  };
  // The defaults stand in only when argument() finds no value: `--title ""` keeps an empty title,
  // and `--title --body` makes "--body" the title.
  return PostRequest{
      shown(argument(arguments, "--title").value_or(defaultTitle), maxTitle),
      shown(argument(arguments, "--subtitle").value_or(""), maxSubtitle),
      shown(*body, maxBody),
      *thread,
      *keeper,
  };
}

}  // namespace halvik::alerts
