// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace halvik::store {

// A file's whole text mapped read-only from the page cache: nothing is copied, and none of
// the process's own memory is faulted in for it. Cache files are only ever replaced by a
// rename, never changed in place, so the text stays whole for as long as it is mapped.
class MappedText {
 public:
  MappedText() = default;
  MappedText(const void* data, std::size_t size) : data_(data), size_(size) {}
  MappedText(MappedText&& other) noexcept;
  MappedText& operator=(MappedText&& other) noexcept;
  MappedText(const MappedText&) = delete;
  ~MappedText();
  std::string_view text() const { return {static_cast<const char*>(data_), size_}; }

 private:
  const void* data_ = nullptr;
  std::size_t size_ = 0;
};

// Makes `path` and each missing folder on the way, mode 0700, as the XDG rules ask of the
// folders they name; folders that exist are left as they are.
void makePrivateFolders(const std::string& path);

// The user's own folder for what the store keeps between runs, opened once and used only
// through that handle, so that a link planted later in its place is never followed.
class CacheFolder {
 public:
  // $XDG_CACHE_HOME/halvik, or $HOME/.cache/halvik when XDG_CACHE_HOME is unset, empty or
  // relative, as the XDG Base Directory rules say; none without either.
  static std::optional<std::string> pathFromEnvironment();

  // Opens the folder, creating it (and a missing parent) with mode 0700. None when it is not
  // a directory of the user's own, is a symbolic link, or lies inside `storeRoot`: the store
  // holds the user's data and nothing of ours.
  static std::optional<CacheFolder> open(const std::string& path, const std::string& storeRoot);

  CacheFolder(CacheFolder&& other) noexcept;
  CacheFolder& operator=(CacheFolder&& other) noexcept;
  CacheFolder(const CacheFolder&) = delete;
  ~CacheFolder();

  // The whole text of a regular file of the user's own in the folder that starts with
  // `start` and is no longer than `maxBytes`; none for anything else, or when it cannot be
  // read. Whatever lies at the name, nothing waits: a FIFO or device is never opened to be
  // read, and a file is mapped only once its size and start have been checked.
  std::optional<MappedText> read(const std::string& name, std::string_view start, std::size_t maxBytes) const;

  // Replaces the file with `text`, mode 0600, in one rename: readers see the old or the new
  // text whole, and of two writers at once one whole text stays. Writers take turns (see
  // holdForWriting).
  bool replace(const std::string& name, const std::string& text) const;

  // Marks a write as under way, without waiting, for as long as this handle or a copy of it
  // that a child process inherited stays open: whoever takes a shared flock on the folder
  // waits until it is done. When another writer holds the mark, `replace` waits for it.
  void holdForWriting() const;

 private:
  explicit CacheFolder(int fd) : fd_(fd) {}
  bool writeAndRename(const std::string& name, const std::string& text) const;
  int fd_;
};

}  // namespace halvik::store
