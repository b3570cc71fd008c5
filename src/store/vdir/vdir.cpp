// SPDX-License-Identifier: MIT
#include "store/vdir/vdir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "store/vdir/item_files.h"
#include "store/vdir/name_order.h"
#include "text/valid_utf8.h"

namespace halvik::store {
namespace {

// The start of a metadata file; none unless it is a regular file.
std::optional<std::string> readSmallFile(const std::string& path) {
  // openRegularFile refuses anything but a regular file, so a metadata name that leads elsewhere
  // counts as missing.
  const int fd = openRegularFile(path);
  if (fd < 0) return std::nullopt;
  // The buffer's size is the limit: a longer file is cut at 4096 bytes, and the rest is never
  // read.
  std::string text(4096, '\0');
  std::size_t at = 0;
  while (at < text.size()) {
    // One read may give fewer bytes than asked for, so the loop goes on until the buffer is full
    // or read returns 0. A signal only repeats the call; any other error ends the loop and keeps
    // what came before it.
    const ssize_t n = read(fd, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    at += static_cast<std::size_t>(n);
  }
  close(fd);
  text.resize(at);
  return text;
}

std::string trimmed(const std::string& text) {
  // Tests fixed ASCII values, so the locale plays no part and the bytes of a multi-byte UTF-8
  // character are never cut off.
  const auto isSpace = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::size_t first = 0, last = text.size();
  while (first < last && isSpace(static_cast<unsigned char>(text[first]))) ++first;
  while (last > first && isSpace(static_cast<unsigned char>(text[last - 1]))) --last;
  return text.substr(first, last - first);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> accountOf(const std::string& kindFolder, const std::string& path) {
  namespace fs = std::filesystem;
  // With an error code, canonical returns an empty path instead of throwing, for instance when a
  // folder vanishes meanwhile.
  std::error_code error;
  const fs::path realCollection = fs::canonical(path, error);
  const fs::path realKind = fs::canonical(kindFolder, error);
  if (realCollection.empty() || realKind.empty()) return std::nullopt;
  fs::path holder = realCollection.parent_path();
  // The second test tells whether the kind folder is itself reached through a link. If "reminders"
  // links to "/srv/dav/work", the collection "/srv/dav/work/tasks" lies directly in it and still
  // gets the account "work".
  if (holder == realKind && realKind == fs::absolute(kindFolder).lexically_normal()) {
    return std::nullopt;  // our own folder, not an account's storage
  }
  return text::toValidUtf8(holder.filename().string());
}

}  // namespace

StoreRoot StoreRoot::fromEnvironment() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return {std::string(data) + "/halvik"};
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return {std::string(home) + "/.local/share/halvik"};
  return {};
}

std::string StoreRoot::kindFolder(bridge::EntityType type) const {
  // Without this, an empty root would give "/calendars", a folder at the top of the file system.
  if (path.empty()) return {};
  return path + (type == bridge::EntityType::event ? "/calendars" : "/reminders");
}

std::optional<bridge::Colour> parseColour(const std::string& text) {
  const std::string colour = trimmed(text);
  if ((colour.size() != 7 && colour.size() != 9) || colour[0] != '#') return std::nullopt;
  std::vector<double> components;
  // Both lengths allowed are odd, so each pair after the "#" is complete: "#FF8000" gives 255, 128
  // and 0, stored as 1.0, about 0.502 and 0.0.
  for (std::size_t i = 1; i < colour.size(); i += 2) {
    const int high = hexValue(colour[i]), low = hexValue(colour[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    components.push_back((high * 16 + low) / 255.0);
  }
  // Drops the fourth component of the long form, so that every colour is opaque. Its digits were
  // still checked: a bad alpha pair rejects the whole colour.
  components.resize(3);
  components.push_back(1.0);
  return bridge::Colour{bridge::Colour::Space::srgb, components};
}

std::vector<Collection> collections(const std::string& kindFolder) {
  std::vector<Collection> found;
  DIR* folder = opendir(kindFolder.c_str());
  if (folder == nullptr) return found;
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    const std::string path = kindFolder + "/" + name;
    struct stat info {};
    // stat follows links, so a link to a folder counts as a collection.
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
    // The path keeps the name's raw bytes, which are needed to open the folder; the identifier and
    // title are made valid UTF-8. The title stays the folder's name if displayname is missing or
    // blank.
    Collection collection{text::toValidUtf8(name), path, text::toValidUtf8(name), {}, {}, {}};
    if (auto title = readSmallFile(path + "/displayname")) {
      const std::string t = trimmed(text::toValidUtf8(*title));
      if (!t.empty()) collection.title = t;
    }
    if (auto colour = readSmallFile(path + "/color")) collection.colour = parseColour(*colour);
    if (auto order = readSmallFile(path + "/order")) {
      char* end = nullptr;
      const std::string text = trimmed(*order);
      // The whole text must be a number: "2.5" is an order, "3rd" stops early and is none.
      const double value = std::strtod(text.c_str(), &end);
      // "nan" reads as a number but orders against none: it counts as no order at all.
      if (!text.empty() && end == text.c_str() + text.size() && !std::isnan(value)) collection.order = value;
    }
    collection.accountTitle = accountOf(kindFolder, path);
    found.push_back(std::move(collection));
  }
  closedir(folder);
  // A collection without an order comes after every number but an order of "inf", which
  // marks a collection that is to come last of all.
  static constexpr double unordered = std::numeric_limits<double>::infinity();
  // Orders of 1, none and "inf" sort in that sequence: the last two compare equal as numbers, and
  // the second test parts them. NaN must not get here, as it would break the strict ordering
  // std::sort relies on.
  std::sort(found.begin(), found.end(), [](const Collection& a, const Collection& b) {
    const double orderA = a.order.value_or(unordered), orderB = b.order.value_or(unordered);
    if (orderA != orderB) return orderA < orderB;
    if (a.order.has_value() != b.order.has_value()) return !a.order.has_value();
    return a.identifier < b.identifier;
  });
  return found;
}

std::vector<std::string> itemFiles(const std::string& collectionPath) {
  std::vector<std::string> names;
  DIR* folder = opendir(collectionPath.c_str());
  if (folder == nullptr) return names;
  while (const dirent* entry = readdir(folder)) {
    std::string name = entry->d_name;
    // The length test comes before the subtraction, which would wrap for a shorter name. The
    // ending is matched by case, so "a.ICS" is left out.
    if (name.empty() || name[0] == '.' || name.size() <= 4 ||
        name.compare(name.size() - 4, 4, ".ics") != 0) {
      continue;
    }
    names.push_back(std::move(name));
  }
  closedir(folder);
  // Sorted by name alone, which orders the paths alike (comparing whole paths compares
  // their shared folder part over and over).
  const std::vector<std::uint32_t> order = orderByName(names);
  const std::string folderPrefix = collectionPath + "/";
  std::vector<std::string> paths;
  paths.reserve(names.size());
  // The order holds positions in names, which therefore must stay unchanged since orderByName.
  for (std::uint32_t i : order) paths.push_back(folderPrefix + names[i]);
  return paths;
}

}  // namespace halvik::store
