#pragma once
// The blocks of the univariate statistics report: one per reported column, by the variable's type
// (Character, Date, Numeric or Decimal). Each is a pure computation over the column's values and
// the rows' weights that gives the block's texts for the report's line writer.
//
// The report reads a result once for all its columns: each block's figures are sums over rows, so
// every column gathers its rows as they come (by value in ValueCounts and DateCounts, or row by
// row in a NumericTally) and gives its lines at the end. A Numeric or Decimal column's
// distribution depends on its mean, so it takes a second pass over its values. The functions over
// whole columns (CharacterBlock, ...) do the same for one column held in memory.
//
// REQUIRES for every block: as many weights as values, and at least one row.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output/exact.h"
#include "output/statistics_layout.h"
#include "output/value_counts.h"

namespace velk::output {

// The variable's catalogue record, its texts in the report's language.
struct VariableRecord {
  std::string name;  // v_name
  std::string long_name;
  std::string type_word;
  std::string type_english;  // v_typee, which chooses the block
  int width = 0;             // v_length's width (7.2 gives 7)
  int decimals = 0;          // and its decimals (7.2 gives 2)
  std::string crange;        // "lower:upper"
};

// A row of the code-set table for the variable, in the table's order.
struct CodeRow {
  std::string value;  // c_value
  std::string label;  // c_codevale or c_codevalf
  bool range = false;
  bool reserved = false;  // c_rsvflg "1"
};

struct BlockContext {
  Language language = Language::kEnglish;
  std::string column;   // the result column's name, lower case
  std::string refyear;  // the reference year shown
  std::string weight;   // the weight's name
  VariableRecord variable;
  std::vector<CodeRow> codes;
};

// A frequency table of the variable's code set; values without a code are left out of every
// figure and announced below the table.
std::vector<std::string> CharacterBlock(const BlockContext& c, const ValueCounts& values);
std::vector<std::string> CharacterBlock(const BlockContext& c, std::span<const std::string> values,
                                        std::span<const Exact> weights);

// The rows of a Date column gathered by the year, month and day they hold.
class DateCounts {
 public:
  void Add(std::string_view value, const Exact& weight);
  // The rows by their year (0), month (1) or day (2), as the value's characters 1-4, 5-6 and 7-8
  // (blank-filled where the value is shorter).
  const ValueCounts& part(size_t i) const { return parts_[i]; }

 private:
  ValueCounts parts_[3];
  std::string short_;
};

// Three tables: the years, months and days (characters 1-4, 5-6, 7-8 of the text yyyymmdd) that
// occur, each labelled by its code row or by itself.
std::vector<std::string> DateBlock(const BlockContext& c, const DateCounts& values);
std::vector<std::string> DateBlock(const BlockContext& c, std::span<const std::string> values,
                                   std::span<const Exact> weights);

// Valid positive, negative and zero values and the reserved codes; the weighted mean of the valid
// non-zero values; their distribution over ranges around the mean within the valid range.
//
// Two rules keep codes out of the valid values. The not-applicable value (the largest the
// column's width holds: w nines for a Numeric variable, w - 1 nines with d decimals for a Decimal
// one), which the program writes for a unit an outer join left empty, is counted on a row of its
// own ("Not applicable", after the zero values) whenever a row holds it and no reserved code
// matches it, and stays out of the mean and the distribution. A reserved code whose text does not
// start with a number matches no value.
std::vector<std::string> NumericBlock(const BlockContext& c, std::span<const Exact> values,
                                      std::span<const Exact> weights);

// NumericBlock's figures gathered row by row (or for the rows of one value at a time): every row
// through Add, then, when StartDistribution says so, every row again through Distribute, then
// Lines.
class NumericTally {
 public:
  explicit NumericTally(BlockContext c);
  void Add(const Exact& value, const Exact& weight) { Add(value, Tally{1, weight}); }
  void Add(const Exact& value, const Tally& rows);
  // Ends the first pass; true when the block shows a distribution, whose rows Distribute takes.
  bool StartDistribution();
  void Distribute(const Exact& value, const Exact& weight) { Distribute(value, Tally{1, weight}); }
  void Distribute(const Exact& value, const Tally& rows);
  std::vector<std::string> Lines() const;

 private:
  // What a row is: a reserved code's index, or one of the classes below.
  static constexpr int kPositive = -1, kNegative = -2, kZero = -3, kNotApplicable = -4;
  struct Reserved {
    std::string label;
    std::optional<Exact> code;
    Tally tally;
  };
  int Classify(const Exact& v) const;

  BlockContext c_;
  std::vector<Reserved> reserved_;
  Exact not_applicable_;
  bool na_reserved_ = false;
  Tally positive_, negative_, zero_, na_;
  Exact all_weight_, valid_weight_, weighted_sum_;
  Exact lower_, upper_;
  bool range_ok_ = false;  // the variable's range reads "lower:upper" with lower < upper
  std::vector<Exact> bounds_;
  std::vector<Tally> in_range_;
  Tally outside_;
};

}  // namespace velk::output
