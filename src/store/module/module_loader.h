// SPDX-License-Identifier: MIT
#pragma once

#include <mutex>
#include <string>

#include "store/module/store_module.h"

namespace halvik::store {

// A store module, loaded from `path` the first time anything asks for it.
class StoreModuleLoader {
 public:
  // The module's store hands work that can wait until the answer is out to `later`.
  explicit StoreModuleLoader(std::string path, LaterWork later = {});
  StoreModuleLoader(const StoreModuleLoader&) = delete;
  StoreModuleLoader& operator=(const StoreModuleLoader&) = delete;

  // The module, or null when it could not be loaded (see loadModuleEntry). Safe to call
  // from several threads; only the first call loads.
  const StoreModule* module();
  // The module's file, loaded or not.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  LaterWork later_;
  std::once_flag once_;
  StoreModule module_{};
  bool loaded_ = false;
};

}  // namespace halvik::store
