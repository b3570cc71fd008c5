// SPDX-License-Identifier: MIT
#include "store/cache/ical_cache_identity.h"

#include <dlfcn.h>

#include <libical/ical.h>

#include "store/module/store_module.h"
#include "store/module/module_file.h"
#include "store/zones/system_zones.h"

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
  // Which TZIDs name system zones depends on the zone list; what a time in one of them comes
  // to, on that zone's own file, which a zone database may change without touching anything
  // else the identity stamps.
  return cacheIdentity(kindFolder, besideExecutable(icalModuleFile).value_or(""),
                       library + "\n" + systemZoneList() + "\n", systemZoneFiles);
}

}  // namespace halvik::store
