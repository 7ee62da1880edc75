#pragma once
// The command texts of a longitudinal query, by years or by panel, built from the query's plain
// values alone.
//
// A run makes the fill target (CREATE TABLE, registered in queries), the person sample of the
// latest year into X1A5Z9J2 (or X1A5Z9J1 and then the unit sample over every year, by UNION, into
// X1A5Z9J2), then for each year, latest first: the group SELECTs into X1A5Z9J3, X1A5Z9J4, ... (at
// most nine data tables each, every join a LEFT JOIN from the unit sample), the year table
// X1A5<yyyy> joining them, its nulls made not-applicable codes (not listed), and the fill: the
// latest year appends one row per row of its table and fills every column through a REPLACE, each
// earlier year fills its own columns through a relation on the key expression and REPLACE ALL.
// With restrictions or a sort order the final SELECT reads X1A5Z9Y1 into the result.
//
// By panel the same run differs in its universe and its weight: the panel sample selects the
// panel's longitudinal persons from person into X1A5Z9J1, and the unit sample (for every unit, the
// person too) carries them through the unit table of every year into X1A5Z9J2, without a weight;
// every year's first group takes the weight from that year's dec31m, and the year's value goes to
// the fill target's column a<weight>_<yyyy> (0 where dec31m has no record).

#include <optional>
#include <string>
#include <vector>

#include "generation/cross_section_commands.h"
#include "generation/long_query.h"

namespace velk::generation {

// Where the tables are: program texts, each directory ending in the separator.
struct LongInputs {
  std::string datadir;             // the survey data directory
  std::string tempdir;             // the run's temporary directory
  std::string querydir;            // the query's directory
  std::string database;            // the queries database the result is registered in
  std::vector<std::string> where;  // the WHERE clause's pieces (sqlwhere), or none
  std::string order_by;            // " ORDER BY ..." (sqlorderby) or empty
};

// The unit sample, key table of every year's extraction.
inline constexpr std::string_view kUnitSample = "X1A5Z9J2";

// One year's extraction and fill.
struct YearFill {
  std::string year;
  bool latest = false;
  std::vector<GroupCommand> groups;  // targets X1A5Z9J3, X1A5Z9J4, ...
  Command year_select;               // into X1A5<yyyy>
  std::string year_table;            // X1A5<yyyy>, also its alias
  // The not-applicable codes the year table's nulls take (FillNotApplicable), not listed.
  std::vector<NotApplicableColumn> not_applicable;
  // Latest year: the REPLACE run once per appended row. Earlier years: the REPLACE ALL through
  // the relation, absent when no variable changes with the year.
  std::optional<Command> fill;
};

struct LongCommands {
  Command create;
  std::vector<DataTable> sample_tables;  // opened for the samples, closed after them
  // By years the person sample, into X1A5Z9J2 (person unit) or X1A5Z9J1; by panel the panel
  // sample, into X1A5Z9J1.
  Command person_sample;
  std::optional<Command> unit_sample;    // by UNION into X1A5Z9J2 (by years: not the person)
  std::vector<std::string> sample_keys;  // the index tags of X1A5Z9J2 (each named by its key)
  std::string key_expression;            // of the relation into an earlier year's table
  std::vector<YearFill> years;           // latest first
  std::optional<Command> final_select;   // restrictions or a sort order only

  // Every listed command in the order it runs.
  std::vector<const Command*> Listed() const;
  // The run's tables in the temporary directory that the end of a run removes.
  std::vector<std::string> Temporary() const;
};

// The key expression: the keys joined by " + ", a Numeric or Decimal key as STR(key).
std::string KeyExpression(const LongQuery& q);

// The fill target's CREATE TABLE: the keys, the weight (by years a<weight> N(10,4); by panel
// a<weight>_<yyyy> of the weight's type, default 0, one per year), the variables that do not
// change with the year, then each other variable once per year; every variable with its
// not-applicable code as default. The target is written as the quoted path of the query's
// directory.
Command FillCreate(const LongQuery& q, const LongInputs& in);

// The tables the samples read, each opened under the alias the samples name it by.
std::vector<DataTable> SampleTables(const LongQuery& q, const LongInputs& in);
Command PersonSample(const LongQuery& q, const LongInputs& in);
Command PanelSample(const LongQuery& q, const LongInputs& in);
std::optional<Command> UnitSample(const LongQuery& q, const LongInputs& in);

// The base tables every group of a year starts from, in join order.
std::vector<std::string> LongBaseTables(const LongQuery& q);
// The groups of a year: the base tables then the variables' own, at most nine tables each.
std::vector<TableGroup> LongGroups(const LongQuery& q);

// A year's extraction and fill; `latest` for the year that creates the fill target's rows.
YearFill BuildYearFill(const LongQuery& q, const std::string& year, bool latest,
                       const LongInputs& in);

Command FinalLongSelect(const LongQuery& q, const LongInputs& in);

// The whole run.
LongCommands BuildLongCommands(const LongQuery& q, const LongInputs& in);

// Whether every listed command fits the `strings` command strings; the first that does not, else
// nullptr.
const Command* FirstOverlong(const LongCommands& c, int strings);

}  // namespace velk::generation
