// ValueCounts against a plain map: short values (one word) and long ones (by text), many distinct
// values (the table grows), values that differ only in their length or in their last bytes.
#include "output/value_counts.h"

#include <gtest/gtest.h>

#include <map>

namespace velk::output {
namespace {

TEST(ValueCounts, EveryValueFindsItsOwnEntry) {
  ValueCounts counts;
  std::map<std::string, std::pair<size_t, int64_t>> expected;  // entry, rows
  uint64_t s = 12345;
  for (int i = 0; i < 60000; ++i) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    const size_t size = (s >> 60) % 13;  // 0 to 12 bytes
    std::string value(size, ' ');
    for (size_t k = 0; k < size; ++k) value[k] = static_cast<char>('0' + ((s >> (8 + 4 * k)) % 4));
    if (i % 7 == 0) value.append(1, '\0');  // a zero byte is part of the value
    bool fresh;
    const size_t e = counts.Find(value, fresh);
    counts.tally(e).Add(Exact::Int(1));
    auto [it, made] = expected.try_emplace(value, e, 0);
    EXPECT_EQ(fresh, made) << value;
    EXPECT_EQ(it->second.first, e) << value;
    ++it->second.second;
  }
  ASSERT_EQ(counts.size(), expected.size());
  EXPECT_GT(counts.size(), 1000u);
  for (const auto& [value, entry] : expected) {
    EXPECT_EQ(counts.value(entry.first), value);
    EXPECT_EQ(counts.tally(entry.first).frequency, entry.second);
  }
  counts.Clear();
  bool fresh;
  EXPECT_EQ(counts.Find("1", fresh), 0u);
  EXPECT_TRUE(fresh);
}

}  // namespace
}  // namespace velk::output
