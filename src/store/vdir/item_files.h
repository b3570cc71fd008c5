// SPDX-License-Identifier: MIT
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <limits>
#include <optional>
#include <string>

namespace halvik::store {

// What tells one version of a file from another, as vdirsyncer's etag does: modification
// time to the nanosecond, inode and size.
struct FileStamp {
  ino_t inode = 0;
  off_t size = 0;
  long long modifiedSeconds = 0;
  long modifiedNanoseconds = 0;
  mode_t mode = 0;
  // The change time, which moves with every write and rename even when the modification
  // time is set back; not part of the version compared before a save, as vdirsyncer's etag
  // is not.
  long long changedSeconds = 0;
  long changedNanoseconds = 0;
  // The file system the file lies on: inode numbers are only unique within one.
  dev_t device = 0;
  bool operator==(const FileStamp& other) const {
    return inode == other.inode && size == other.size && modifiedSeconds == other.modifiedSeconds &&
           modifiedNanoseconds == other.modifiedNanoseconds;
  }
};

struct ItemFile {
  std::string path;
  std::string text;
  FileStamp stamp;
};

// A read-only handle on `path` (links followed) if it is a regular file, else -1. Opened
// without waiting, so that a FIFO or device named like an item or metadata file can never
// hold a reader up.
// `info`, when given, is what the handle's fstat gave.
int openRegularFile(const std::string& path, struct stat* info = nullptr);

// The file's text with the stamp it had when read; none when it cannot be read, is not a
// regular file, or is longer than `maxBytes`.
std::optional<ItemFile> readItemFile(const std::string& path,
                                     std::size_t maxBytes = std::numeric_limits<std::size_t>::max());
std::optional<FileStamp> stampOf(const std::string& path);
// The same for `name` in the folder open at `folder`.
std::optional<FileStamp> stampAt(int folder, const char* name);

// Replaces the file with `text`, keeping its name and mode, only if it is still the version
// that was read: the text goes to a hidden temporary file in the same folder, is flushed, and
// is renamed over the original in one step. False, with the other writer's version left in
// place, when the file changed since it was read or anything fails.
bool replaceIfUnchanged(const ItemFile& read, const std::string& text);

// The folder that holds the file at `path`.
std::string folderOf(const std::string& path);

// How long a bridge may take from writing its temporary file to renaming it, with room to
// spare: the temporary files of bridges killed in between are older than this.
inline constexpr std::chrono::minutes temporaryFileLifetime{10};

// Removes the hidden temporary files of this program in `folder` that were last written
// longer than temporaryFileLifetime before `now`. A bridge so slow that its file goes is
// not harmed: its rename fails and it answers that the change was not taken.
void removeStaleTemporaries(const std::string& folder, std::chrono::system_clock::time_point now);

// Creates `folder/name` with `text` (mode 0600) without ever overwriting a file of that name:
// written whole under a temporary name first, then moved into place only if the name is free.
bool createExclusively(const std::string& folder, const std::string& name, const std::string& text);

}  // namespace halvik::store
