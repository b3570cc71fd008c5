// SPDX-License-Identifier: MIT
#include "store/cache/item_cache.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "store/cache/record_text.h"

namespace halvik::store {
namespace {

// Keeps an index of item files' records in memory and turns it into one checksummed text and back.
// adoptText checks such a text from the outside in (magic, checksum, format, identity, stamps of
// the dependencies) and only then fills files_ with views into it. find and visit look entries up,
// and put replaces them with strings held in owned_. text writes the whole index again, so it and
// adoptText have to agree on the order of fields.
constexpr char magic[8] = {'h', 'a', 'l', 'v', 'i', 'k', 'i', 'c'};
// Raise when the layout below changes. What files yield is tied to the program itself by
// the identity (see cache_identity.h), so a changed reading never meets an old cache.
constexpr std::int64_t formatVersion = 3;

// A fast checksum over whole words; it guards against damage, not against an attacker, who
// could as well write the user's files.
std::uint64_t checksum(std::string_view text) {
  // The length goes into the seed because the last word is filled up with zeros: without it "a"
  // and "a" followed by a zero byte would give the same sum.
  std::uint64_t hash = 0x9e3779b97f4a7c15ULL ^ text.size();
  std::size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    hash = (hash ^ word) * 0xff51afd7ed558ccdULL;
    hash ^= hash >> 32;
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, text.data() + at, text.size() - at);
  hash = (hash ^ tail) * 0xc4ceb9fe1a85ec53ULL;
  return hash ^ (hash >> 29);
}

template <typename Visit>
void forEachLine(std::string_view lines, Visit visit) {
  while (!lines.empty()) {
    const std::size_t end = std::min(lines.find('\n'), lines.size());
    if (end > 0) visit(lines.substr(0, end));
    lines.remove_prefix(std::min(end + 1, lines.size()));
  }
}

}  // namespace

std::optional<FileKey> fileKeyOf(const std::string& path) { return fileKeyOf(stampOf(path)); }

std::optional<FileKey> fileKeyOf(const std::optional<FileStamp>& stamp) {
  if (!stamp) return std::nullopt;
  return keyOf(*stamp);
}

FileKey keyOf(const FileStamp& stamp) {
  return FileKey{static_cast<std::uint64_t>(stamp.device), static_cast<std::uint64_t>(stamp.inode),
                 static_cast<std::int64_t>(stamp.size),
                 stamp.modifiedSeconds, stamp.modifiedNanoseconds, stamp.changedSeconds, stamp.changedNanoseconds};
}

void ItemCache::adopt(std::string text) {
  adoptedCopy_ = std::move(text);
  adoptText(adoptedCopy_);
}

void ItemCache::adopt(MappedText text) {
  adoptedMap_ = std::move(text);
  adoptText(adoptedMap_.text());
}

void ItemCache::adoptText(std::string_view text) {
  files_.clear();
  adoptedWhole_ = false;
  // Room for the magic and the 8 bytes of checksum, so at least 16; the subtraction below cannot
  // wrap round.
  if (text.size() < sizeof magic + 8 || std::memcmp(text.data(), magic, sizeof magic) != 0) return;
  const std::string_view body = text.substr(0, text.size() - 8);
  std::uint64_t stored;
  std::memcpy(&stored, text.data() + body.size(), 8);
  if (stored != checksum(body)) return;
  RecordReader in(body.substr(sizeof magic));
  if (in.number() != formatVersion || in.text() != identity_.fixed) return;
  const std::string_view dependencies = in.text();
  // A parsing reader's own list has to stand first, which is how dependenciesToWrite lays it out;
  // further files may follow.
  if (identity_.dependencies && !dependencies.starts_with(*identity_.dependencies)) return;
  if (in.text() != stampsOf(dependencies)) return;
  dependencies_ = std::string(dependencies);
  const std::int64_t count = in.number();
  if (count > 0 && static_cast<std::uint64_t>(count) < body.size()) files_.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count && in.ok(); ++i) {
    const std::string_view name = in.text();
    CachedFile file;
    file.key.device = static_cast<std::uint64_t>(in.number());
    file.key.inode = static_cast<std::uint64_t>(in.number());
    for (std::int64_t* part : {&file.key.size, &file.key.modifiedSeconds, &file.key.modifiedNanoseconds,
                               &file.key.changedSeconds, &file.key.changedNanoseconds}) {
      *part = in.number();
    }
    file.from = in.moment();
    file.to = in.moment();
    file.records = in.text();
    files_.emplace(name, file);
  }
  // A text that breaks off or has bytes left over gives no entries at all, not even those read
  // whole.
  if (!in.ok() || !in.atEnd()) files_.clear();
  else adoptedWhole_ = true;
}

const CachedFile* ItemCache::find(std::string_view name) const {
  const auto found = files_.find(name);
  return found == files_.end() ? nullptr : &found->second;
}

const CachedFile* ItemCache::visit(std::string_view name) {
  const auto found = files_.find(name);
  if (found == files_.end()) return nullptr;
  // Only the entry's own flag is written and the index stays as it is, which is what lets threads
  // visit different entries at once.
  found->second.visited = true;
  return &found->second;
}

void ItemCache::put(std::string name, const FileKey& key, bridge::Moment from, bridge::Moment to,
                    std::string records) {
  // A deque does not move its strings when it grows, so the views into them hold.
  const CachedFile file{key, from, to, owned_.emplace_back(std::move(records))};
  // emplace would keep an old entry of this name, so that goes first, while name still has its
  // text. Pointers that find gave to it end here.
  files_.erase(name);
  files_.emplace(owned_.emplace_back(std::move(name)), file);
}

bool ItemCache::erase(std::string_view name) { return files_.erase(name) > 0; }

std::string ItemCache::dependenciesToWrite() const {
  if (!identity_.dependencies) return dependencies_;
  // Besides what this reader always depends on: what the adopted cache listed, since its
  // records may still depend on it, and what this run's parsing did.
  const std::string& always = *identity_.dependencies;
  std::set<std::string_view> further;
  // After a successful adoption dependencies_ begins with always, so only what follows is looked
  // at; with nothing adopted it is empty, and min keeps substr from throwing.
  forEachLine(std::string_view(dependencies_).substr(std::min(dependencies_.size(), always.size())),
              [&](std::string_view line) { further.insert(line); });
  const std::string learned = identity_.learnedDependencies ? identity_.learnedDependencies() : std::string();
  forEachLine(learned, [&](std::string_view line) { further.insert(line); });
  // With always holding a, the adopted list a and c, and learned b and a, further ends as b and c,
  // and the result lists a, b, c, each once.
  forEachLine(always, [&](std::string_view line) { further.erase(line); });
  std::string lines = always;
  for (std::string_view line : further) lines.append(line).push_back('\n');
  return lines;
}

void ItemCache::writeStart(RecordWriter& out) const {
  out.bytes(std::string_view(magic, sizeof magic));
  out.number(formatVersion);
  out.text(identity_.fixed);
}

std::string ItemCache::start() const {
  RecordWriter out;
  writeStart(out);
  return out.take();
}

std::string ItemCache::text() const {
  // Sized first: grown by doubling, the text would fault in twice its size.
  std::size_t size = 1024 + identity_.fixed.size() + 2 * dependencies_.size();
  // An entry writes eleven numbers besides its name and records: two lengths, seven parts of the
  // key and two moments, 88 bytes; the 96 counted leave a little over.
  for (const auto& [name, file] : files_) size += name.size() + file.records.size() + 12 * sizeof(std::int64_t);
  RecordWriter out;
  out.reserve(size);
  writeStart(out);
  const std::string dependencies = settledDependencies_ ? *settledDependencies_ : dependenciesToWrite();
  out.text(dependencies);
  out.text(stampsOf(dependencies));
  out.number(static_cast<std::int64_t>(files_.size()));
  for (const auto& [name, file] : files_) {
    out.text(name);
    out.number(static_cast<std::int64_t>(file.key.device));
    out.number(static_cast<std::int64_t>(file.key.inode));
    for (std::int64_t part : {file.key.size, file.key.modifiedSeconds, file.key.modifiedNanoseconds,
                              file.key.changedSeconds, file.key.changedNanoseconds}) {
      out.number(part);
    }
    out.moment(file.from);
    out.moment(file.to);
    out.text(file.records);
  }
  // Covers everything written so far and comes last, where adoptText splits it off.
  out.number(static_cast<std::int64_t>(checksum(out.written())));
  return out.take();
}

}  // namespace halvik::store
