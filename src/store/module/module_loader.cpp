// SPDX-License-Identifier: MIT
#include "store/module/module_loader.h"

#include "store/module/module_file.h"

namespace halvik::store {

StoreModuleLoader::StoreModuleLoader(std::string path, LaterWork later)
    : path_(std::move(path)), later_(std::move(later)) {}

const StoreModule* StoreModuleLoader::module() {
  // Callers arriving during the load wait for it and share its outcome. A load that yields nothing
  // also uses up the flag, so later calls get null without another try.
  std::call_once(once_, [this] {
    if (path_.empty()) return;
    if (auto entry = reinterpret_cast<StoreModuleEntry>(loadModuleEntry(path_, storeModuleEntry))) {
      module_ = entry(later_);
      loaded_ = true;
    }
  });
  return loaded_ ? &module_ : nullptr;
}

}  // namespace halvik::store
