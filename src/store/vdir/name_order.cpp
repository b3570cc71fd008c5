// SPDX-License-Identifier: MIT
#include "store/vdir/name_order.h"

#include <algorithm>

namespace halvik::store {
namespace {

// The first eight bytes, the first the most significant, zero after the end: numbers in the
// order of the names' prefixes. A name that ends within them has a zero where a longer one
// has a byte, and names hold no zero byte, so the shorter comes first, as it should.
std::uint64_t prefixKey(const std::string& name) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    key <<= 8;
    if (i < name.size()) key |= static_cast<unsigned char>(name[i]);
  }
  return key;
}

struct Keyed {
  std::uint64_t prefix;
  std::uint32_t position;
};

}  // namespace

std::vector<std::uint32_t> orderByName(const std::vector<std::string>& names) {
  std::vector<Keyed> keyed(names.size());
  for (std::uint32_t i = 0; i < keyed.size(); ++i) keyed[i] = {prefixKey(names[i]), i};
  std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return names[a.position] < names[b.position];
  });
  std::vector<std::uint32_t> order(keyed.size());
  for (std::size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].position;
  return order;
}

}  // namespace halvik::store
