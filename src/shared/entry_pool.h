// SPDX-License-Identifier: MIT
#pragma once

#include <unordered_map>

// Maps of many small entries that are given back all at once take them from a pool, where
// the standard library has one: allocating and freeing one entry per item file was a tenth
// of a warm run. A library without one (libc++ before 16) allocates them one by one.
#if __has_include(<memory_resource>)
#include <memory_resource>

namespace halvik {

using EntryPool = std::pmr::monotonic_buffer_resource;
template <typename Key, typename Value>
using PooledMap = std::pmr::unordered_map<Key, Value>;

}  // namespace halvik
#else
namespace halvik {

struct EntryPool {};
template <typename Key, typename Value>
class PooledMap : public std::unordered_map<Key, Value> {
 public:
  explicit PooledMap(EntryPool*) {}
};

}  // namespace halvik
#endif
