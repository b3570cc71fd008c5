// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "bridge/store_types.h"

namespace halvik::store {

// The store's folders: "<root>/calendars" for event calendars and "<root>/reminders" for
// reminder lists, each holding one folder per collection in the vdir layout (one item per
// .ics file; metadata files displayname, color and order).
struct StoreRoot {
  std::string path;  // empty: there is no store

  // $XDG_DATA_HOME/halvik, or $HOME/.local/share/halvik when XDG_DATA_HOME is unset, empty
  // or relative, as the XDG Base Directory rules say. Without either as an absolute path
  // there is no store: a relative one would follow whatever folder the bridge was started
  // in, and an unset HOME would put it at the top of the file system.
  static StoreRoot fromEnvironment();
  // The kind's folder; empty when there is no store.
  std::string kindFolder(bridge::EntityType type) const;
};

// A collection folder with what its metadata says.
struct Collection {
  std::string identifier;  // the folder's name
  std::string path;
  std::string title;                       // displayname, trimmed; else the folder's name
  std::optional<std::string> accountTitle;  // see collections()
  std::optional<bridge::Colour> colour;
  std::optional<double> order;
};

// The collections of one kind folder: hidden folders left out, sorted by the number in
// their order file, lowest first (collections without one after every number but "inf"),
// then by name.
// The account of a collection is the name of the folder that really holds it, after
// symbolic links are followed, as a vdirsyncer storage keeps one folder per account; a
// collection that lies directly in our own kind folder has no account.
std::vector<Collection> collections(const std::string& kindFolder);

// "#RRGGBB", or "#RRGGBBAA" with alpha ignored; anything else gives no colour.
std::optional<bridge::Colour> parseColour(const std::string& text);

// The item files of a collection: "*.ics" files that are not hidden, sorted by name.
std::vector<std::string> itemFiles(const std::string& collectionPath);

}  // namespace halvik::store
