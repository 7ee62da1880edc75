#pragma once
// The chosen variables of a cross-sectional year split into groups whose SELECT names at most
// ten tables: the fixed tables of the unit of analysis, then the variables' own tables in the
// order in which the display order brings them in.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "generation/cross_section_query.h"

namespace velk::generation {

// The most tables one SELECT of the engine joins (the table after FROM and nine joined ones).
inline constexpr size_t kMaxGroupTables = 10;

struct TableGroup {
  std::vector<std::string> tables;  // fixed tables first, then the variables' tables
  std::vector<size_t> variables;    // indexes into CrossSectionQuery::variables, display order
};

// The tables every group of the unit starts from, in join order. Unknown control tables get
// loadcntl and dec31m only.
std::vector<std::string> FixedTables(std::string_view control, bool main_job);

// Groups in the order they run. Each takes every remaining variable whose table is already in
// its list, and opens a new table while the list has room; a variable whose table finds no room
// waits for a later group, which starts again from the fixed tables. Empty when no variable is
// chosen.
std::vector<TableGroup> FormGroups(const CrossSectionQuery& q);
// The same rule over the source table of each variable (in order), the groups starting from
// `fixed` and holding at most `max_tables` tables; the variable indexes refer to `tables`.
std::vector<TableGroup> FormGroups(const std::vector<std::string>& fixed,
                                   const std::vector<std::string>& tables, size_t max_tables);

}  // namespace velk::generation
