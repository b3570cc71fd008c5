// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "store/vdir/name_order.h"

namespace halvik::store {
namespace {

// Names made to meet at every length of shared prefix, around the eight bytes compared as a
// number, with bytes above 0x7F (which a signed comparison would put first), names that end
// where others go on, and every other round a start that all names share.
TEST(NameOrder, OrdersAsTheNamesBytesDo) {
  std::mt19937 random(11);
  const std::string alphabet = std::string("aAz09-._~") + "\x7F\x80\xC3\xA9\xFF";
  for (int round = 0; round < 200; ++round) {
    std::set<std::string> unique;
    const std::string stem(random() % 12, 'x');
    for (int i = 0; i < 60; ++i) {
      std::string name = (round % 2 == 0 ? "event-" : "") + stem.substr(0, random() % (stem.size() + 1));
      for (auto n = random() % 5; n > 0; --n) name += alphabet[random() % alphabet.size()];
      unique.insert(name);
    }
    std::vector<std::string> names(unique.begin(), unique.end());
    std::shuffle(names.begin(), names.end(), random);
    std::vector<std::string> ordered;
    for (std::uint32_t at : orderByName(names)) ordered.push_back(names[at]);
    ASSERT_EQ(ordered, std::vector<std::string>(unique.begin(), unique.end()));
  }
  EXPECT_TRUE(orderByName({}).empty());
}

}  // namespace
}  // namespace halvik::store
