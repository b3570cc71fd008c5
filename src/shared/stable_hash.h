// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string_view>

namespace halvik {

// FNV-1a over the bytes: the same on every run and every machine, which std::hash is not
// promised to be, so it may name things that outlive the process.
inline std::uint64_t stableHash(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const unsigned char c : bytes) hash = (hash ^ c) * 0x100000001b3ULL;
  return hash;
}

}  // namespace halvik
