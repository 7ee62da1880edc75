#pragma once
// The rows of one result column gathered by the bytes of their value. The statistics report's
// figures are sums over rows, and a survey column holds few distinct values (codes, dates, ages),
// so the report reads a million rows into a few hundred entries: one lookup a row, each value's
// arithmetic done once.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "output/exact.h"

namespace velk::output {

// How many rows hold a value, and the sum of their weights.
struct Tally {
  int64_t frequency = 0;
  Exact estimate;
  void Add(const Exact& w) {
    ++frequency;
    estimate += w;
  }
  void Add(const Tally& t) {
    frequency += t.frequency;
    estimate += t.estimate;
  }
};

class ValueCounts {
 public:
  // The number of `value`'s entry (0, 1, ... in the order of first sight), made with an empty
  // tally on the value's first sight (then `fresh` is true).
  size_t Find(std::string_view value, bool& fresh);
  void Add(std::string_view value, const Exact& weight) {
    bool fresh;
    tallies_[Find(value, fresh)].Add(weight);
  }
  size_t size() const { return values_.size(); }
  const std::string& value(size_t entry) const { return values_[entry]; }
  Tally& tally(size_t entry) { return tallies_[entry]; }
  const Tally& tally(size_t entry) const { return tallies_[entry]; }
  // The entry's number, for the reader's use (a numeric column's value, decoded once).
  Exact& number(size_t entry) { return numbers_[entry]; }
  void Clear();

 private:
  // Values of at most 8 bytes (codes, dates, most numbers) are looked up by their bytes as one
  // word in an open-addressing table; longer ones by text.
  struct Slot {
    uint64_t bytes = 0;
    uint32_t size = 0;
    uint32_t entry = 0;  // entry number + 1; 0 for an empty slot
  };
  size_t Fresh(std::string_view value);
  void Grow();

  // The entries, apart so that the tallies a row adds to lie close together.
  std::vector<std::string> values_;
  std::vector<Tally> tallies_;
  std::vector<Exact> numbers_;
  size_t short_entries_ = 0;
  std::vector<Slot> slots_;
  std::unordered_map<std::string, uint32_t> long_;
};

}  // namespace velk::output
