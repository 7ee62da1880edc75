#pragma once
// The blocks of the univariate statistics report: one per reported column, by the variable's type
// (Character, Date, Numeric or Decimal). Each is a pure computation over the column's values and
// the rows' weights that gives the block's texts for the report's line writer.
//
// REQUIRES for every block: as many weights as values, and at least one row.

#include <span>
#include <string>
#include <vector>

#include "output/exact.h"
#include "output/statistics_layout.h"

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
std::vector<std::string> CharacterBlock(const BlockContext& c, std::span<const std::string> values,
                                        std::span<const Exact> weights);

// Three tables: the years, months and days (characters 1-4, 5-6, 7-8 of the text yyyymmdd) that
// occur, each labelled by its code row or by itself.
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

}  // namespace velk::output
