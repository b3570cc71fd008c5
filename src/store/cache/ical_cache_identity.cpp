// SPDX-License-Identifier: MIT
#include "store/cache/ical_cache_identity.h"

#include <dlfcn.h>

#include <libical/ical.h>

#include "store/module/store_module.h"
#include "store/module/module_file.h"

namespace halvik::store {
namespace {

std::string fileHolding(const void* symbol) {
  Dl_info info{};
  if (dladdr(symbol, &info) == 0 || info.dli_fname == nullptr) return {};
  return info.dli_fname;
}

}  // namespace

CacheIdentity icalCacheIdentity(const std::string& kindFolder) {
  // A library linked in statically has no file of its own; the module's stamp covers it.
  const std::string library = fileHolding(reinterpret_cast<const void*>(&icalparser_parse_string));
  return cacheIdentity(kindFolder, besideExecutable(icalModuleFile).value_or(""),
                       library + "\n");
}

}  // namespace halvik::store
