#include <gtest/gtest.h>

#include <string>

#include "tools/mkdemo/model.h"
#include "tools/mkdemo/population.h"

namespace velk::tools::demo {
namespace {

TEST(HouseholdNumber, DigitsUpTo99999ThenLettersThatSortAfterThem) {
  const struct {
    int cohort, sequence;
    const char* number;
  } cases[] = {
      {0, 1, "000001"},      {2, 99999, "299999"},  {0, 100000, "0A0000"},
      {0, 109999, "0A9999"}, {4, 110000, "4B0000"}, {1, kMaxHouseholds, "1Z9999"},
  };
  for (const auto& c : cases) EXPECT_EQ(HouseholdNumber(c.cohort, c.sequence), c.number);
  // Tables are written in household order; their keys must ascend byte by byte.
  std::string previous;
  for (int seq : {1, 9999, 10000, 99998, 99999, 100000, 100001, 199999, 200000, kMaxHouseholds}) {
    const std::string n = HouseholdNumber(3, seq);
    EXPECT_EQ(n.size(), 6u) << seq;
    EXPECT_LT(previous, n) << seq;
    previous = n;
  }
  EXPECT_THROW(HouseholdNumber(0, kMaxHouseholds + 1), ModelError);
}

}  // namespace
}  // namespace velk::tools::demo
