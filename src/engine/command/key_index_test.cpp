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

// A part appended whole holds what inserting its keys one by one holds, with the rows moved on;
// a part that would not be a plain append is refused and leaves the index as it was.
TEST(KeyIndex, AppendsASortedPartOnlyWhenItIsAPlainAppend) {
  auto part = [](std::vector<std::string> keys) {
    KeyIndex p;
    for (uint32_t r = 0; r < keys.size(); ++r) p.Insert(keys[r]) = {r, r};
    return p;
  };
  KeyIndex whole, joined = part({"a001", "a002"});
  for (const char* k : {"a001", "a002", "a005", "a007"}) whole.Insert(k);
  EXPECT_TRUE(joined.AppendSorted(part({"a005", "a007"}), 10));
  EXPECT_TRUE(joined.AppendSorted(KeyIndex(), 99));
  ASSERT_EQ(joined.size(), whole.size());
  for (uint32_t e = 0; e < whole.size(); ++e) EXPECT_EQ(joined.KeyOf(e), whole.KeyOf(e));
  EXPECT_EQ(joined.Find("a007")->head, 11u);
  EXPECT_EQ(joined.Find("a001")->head, 0u);
  uint32_t hint = kNoEntry;
  EXPECT_EQ(joined.Find("a005", hint)->tail, 10u);
  // Refused: a key equal to the last one, a key before it, keys of another length, a part whose
  // keys are hashed; an empty index takes any sorted part.
  EXPECT_FALSE(joined.AppendSorted(part({"a007", "a008"}), 20));
  EXPECT_FALSE(joined.AppendSorted(part({"a006"}), 20));
  EXPECT_FALSE(joined.AppendSorted(part({"a0080"}), 20));
  EXPECT_FALSE(joined.AppendSorted(part({"a009", "a008"}), 20));
  EXPECT_EQ(joined.size(), 4u);
  EXPECT_EQ(joined.Find("a008"), nullptr);
  KeyIndex empty;
  EXPECT_TRUE(empty.AppendSorted(part({"b1", "b2"}), 5));
  EXPECT_EQ(empty.Find("b2")->head, 6u);
}

}  // namespace
}  // namespace velk::engine::command
