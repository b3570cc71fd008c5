// SPDX-License-Identifier: MIT
#include "store/vdir/name_order.h"

#include <algorithm>

namespace halvik::store {
namespace {

// How many first bytes all names share ("event-" in "event-1.ics", "event-2.ics"): they
// order nothing, so the bytes compared as a number are the ones after them.
std::size_t sharedStart(const std::vector<std::string>& names) {
  if (names.empty()) return 0;
  std::size_t shared = names[0].size();
  for (const std::string& name : names) {
    std::size_t i = 0;
    while (i < shared && i < name.size() && name[i] == names[0][i]) ++i;
    shared = i;
  }
  return shared;
}

// Eight bytes from `from`, the first the most significant, zero after the end: numbers in
// the order of the names' bytes there. A name that ends within them has a zero where a
// longer one has a byte, and names hold no zero byte, so the shorter comes first, as it
// should.
std::uint64_t keyAt(const std::string& name, std::size_t from) {
  std::uint64_t key = 0;
  for (std::size_t i = from; i < from + 8; ++i) {
    key <<= 8;
    if (i < name.size()) key |= static_cast<unsigned char>(name[i]);
  }
  return key;
}

struct Keyed {
  std::uint64_t prefix;  // eight bytes after those all names share
  std::uint32_t position;
};

}  // namespace

std::vector<std::uint32_t> orderByName(const std::vector<std::string>& names) {
  const std::size_t from = sharedStart(names);
  std::vector<Keyed> keyed(names.size());
  for (std::uint32_t i = 0; i < keyed.size(); ++i) keyed[i] = {keyAt(names[i], from), i};
  std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return names[a.position] < names[b.position];
  });
  std::vector<std::uint32_t> order(keyed.size());
  for (std::size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].position;
  return order;
}

}  // namespace halvik::store
