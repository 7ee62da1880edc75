#include "engine/command/key_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace velk::engine::command {
namespace {

// Every key inserted is found again with its own chain, and no other key is, whichever way the
// index holds them (sorted without slots, or hashed once a key came out of order).
void ExpectSameAsMap(const std::vector<std::string>& keys, const std::vector<std::string>& absent) {
  KeyIndex index;
  std::map<std::string, uint32_t> want;
  for (const std::string& k : keys) {
    Chain& c = index.Insert(k);
    auto [it, fresh] = want.try_emplace(k, static_cast<uint32_t>(want.size()));
    EXPECT_EQ(c.head == kNoRow, fresh) << k;
    if (fresh) c.head = it->second;
  }
  EXPECT_EQ(index.size(), want.size());
  uint32_t hint = kNoEntry;
  for (const std::string& k : keys) {
    const Chain* c = index.Find(k);
    ASSERT_NE(c, nullptr) << k;
    EXPECT_EQ(c->head, want[k]) << k;
    const Chain* h = index.Find(k, hint);
    ASSERT_NE(h, nullptr) << k;
    EXPECT_EQ(h->head, want[k]) << k;
  }
  for (const std::string& k : absent) {
    EXPECT_EQ(index.Find(k), nullptr) << k;
    EXPECT_EQ(index.Find(k, hint), nullptr) << k;
  }
}

TEST(KeyIndex, FindsWhatWasInsertedInAnyOrderAndLength) {
  // Keys of 8 to 16 bytes are compared a word at a time: these differ in the first, the last or
  // an overlapping byte, and in bytes of 0x80 and above.
  const std::vector<std::string> ascending = {
      "01000001", "01000002", "0100000\x80", "01A00000", "\3770000000",
  };
  ExpectSameAsMap(ascending, {"01000000", "01000003", "0100000\x7f", "0100000"});
  const std::vector<std::string> twelve = {
      "010000011996", "010000011997", "010000021996", "01000002199\xe9", "010000031995",
  };
  ExpectSameAsMap(twelve, {"010000011995", "010000021997", "01000001199"});
  // Ascending, then a key that goes back: the index turns to hashing and still finds them all.
  std::vector<std::string> back = ascending;
  back.push_back("01000001");  // a repeat while still in order of the last
  back.push_back("00999999");
  back.push_back("01000002");
  ExpectSameAsMap(back, {"01000003"});

  std::mt19937 rng(7);
  for (size_t len : {3u, 8u, 11u, 16u, 20u}) {
    std::vector<std::string> keys, absent;
    for (int i = 0; i < 3000; ++i) {
      std::string k(len, '0');
      for (char& ch : k) ch = static_cast<char>('0' + rng() % 4);
      (i % 4 == 3 ? absent : keys).push_back(k);
    }
    std::erase_if(absent, [&](const std::string& a) {
      return std::find(keys.begin(), keys.end(), a) != keys.end();
    });
    ExpectSameAsMap(keys, absent);
    std::sort(keys.begin(), keys.end());
    ExpectSameAsMap(keys, absent);
    // A driving table in the same order, holding keys the built one lacks: one hint throughout.
    KeyIndex sorted;
    for (const std::string& k : keys) sorted.Insert(k);
    std::vector<std::string> probes = keys;
    probes.insert(probes.end(), absent.begin(), absent.end());
    std::sort(probes.begin(), probes.end());
    uint32_t hint = kNoEntry;
    for (const std::string& k : probes) {
      const bool there = std::binary_search(keys.begin(), keys.end(), k);
      EXPECT_EQ(sorted.Find(k, hint) != nullptr, there) << k;
    }
  }
}

}  // namespace
}  // namespace velk::engine::command
