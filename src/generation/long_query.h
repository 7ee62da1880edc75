#pragma once
// A longitudinal query (by years or by panel) as plain values: the unit, its keys and parent, the
// chosen years ascending, the weight, the chosen variables in variable order with their column
// types and whether they change with the year, and for a panel query the panel condition. Read
// once, before any command is built; building the commands needs no table and no global.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/program_fwd.h"
#include "generation/clauses.h"
#include "generation/cross_section_query.h"

namespace velk::generation {

// The fill table of a query with restrictions or a sort order; the final SELECT reads it.
inline constexpr std::string_view kFillTable = "X1A5Z9Y1";

// A column of the result with its column type text ("C(8) ", "N(10,4) ").
struct TypedColumn {
  std::string name;
  std::string format;
};

struct LongQuery {
  // The unit (control, groupby), the main-job case, the weight, the chosen variables in variable
  // order and the links the run follows (year empty).
  CrossSectionQuery query{};
  std::string parent{};                // tbltable.parent of the unit table
  bool control_islong = false;         // the unit table has a file per year
  std::vector<std::string> years{};    // four digits, ascending; the last is the latest year
  std::vector<TypedColumn> keys{};     // the unit's keys in key order
  std::vector<std::string> formats{};  // per variable of query.variables: its column type text
  std::vector<bool> by_year{};         // per variable: its source table is year-dependent
  // Control tables of the units whose rows are grouped (joined to their parent, not the sample).
  std::vector<std::string> grouped{};
  bool out_of_scope = false;  // the person sample takes out-of-scope respondents too
  bool restricted = false;    // a live restriction or sort row: the fill table is X1A5Z9Y1
  std::string name{};         // the query's name (the result table and its alias)
  // By panel: the universe is the panel's longitudinal persons of `person` (panel_condition, over
  // panel21), carried to the unit through the unit table of every year, and the weight is taken
  // from each year's dec31m into one column a<weight>_<yyyy> per year, typed weight_format.
  bool panel = false;
  std::string panel_condition{};  // panel21="03" or (panel21="02" OR panel21="03")
  std::string weight_format{};    // the weight's column type text

  const std::string& latest() const { return years.back(); }
  std::string FillTarget() const { return restricted ? std::string(kFillTable) : name; }
};

// Marks chosen in tblyear every valid year before the latest chosen one (the units marstat and
// certifct, whose tables have no file per year); the change stays after the run.
void ChooseEarlierValidYears(frame::Program& p);

// The chosen years of tblyear, ascending, whatever its filter.
std::vector<std::string> LongitudinalYears(frame::Program& p);

// The panel condition of a panel part ("3", "2+3", as a tblPanel label begins): panel21="03", or
// (panel21="02" OR panel21="03") for a pair; nullopt unless the part is one or two panel numbers of
// one or two digits each, so nothing else can reach the command.
std::optional<std::string> PanelCondition(std::string_view panel_part);

// The query's panel condition: the panel part of the chosen tblPanel row's label (cPanel up to its
// bracket), else of gcPanel (a saved panel the data no longer lists chooses no row). tblPanel's
// filter and record are as before.
std::optional<std::string> ReadPanelCondition(frame::Program& p);

// Reads the query. REQUIRES the variables that are keys already unchosen, `years` not empty.
LongQuery ReadLongQuery(frame::Program& p, bool main_job, std::string_view weight, TableLinks links,
                        std::vector<std::string> years, bool restricted);

// The columns a restriction or sort key may name: the keys, the weight column (by panel one per
// year, a<weight>_yyyy), the variables that do not change with the year, and name_yyyy for the
// others.
std::vector<ResultColumn> LongResultColumns(const LongQuery& q);

}  // namespace velk::generation
