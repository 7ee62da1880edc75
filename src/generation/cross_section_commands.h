#pragma once
// The command texts of one cross-sectional year, built from the query's plain values alone: no
// table is read and no file touched, so the same query always gives the same texts.
//
// A year's call runs, in order: per table group, its tables opened and its SELECT into the group
// table X1A5Z9J<k> of the temporary directory; the group tables given index tags on the unit's
// keys and joined into X1A5Z9J<n+1>; the nulls of outer joins replaced by not-applicable codes
// (not listed); the final SELECT with the restriction and sort order into the result table (first
// call) or into X1A5Z9J<n+2>, which the APPEND then adds to the result (later calls).

#include <optional>
#include <string>
#include <vector>

#include "generation/command_run.h"
#include "generation/cross_section_query.h"
#include "generation/table_groups.h"

namespace velk::generation {

// What the texts take from outside the generator: where the tables are (program texts, each
// directory ending in the separator) and the validated restriction and sort clauses. Every path
// enters a command as a quoted literal (QuotedPath); the run refuses paths that cannot be quoted
// before it builds anything (RunPathsQuotable), so a path that cannot be quoted here is a fault.
struct CommandInputs {
  std::string datadir;             // the survey data directory (its year folders "yearyyyy")
  std::string tempdir;             // the run's temporary directory
  std::string result;              // the result table's file: the query's path with ".dbf"
  std::string database;            // the queries database the result is registered in
  std::vector<std::string> where;  // the WHERE clause's pieces (sqlwhere), or none
  std::string order_by;            // " ORDER BY ..." (sqlorderby) or empty
};

// A command as the pieces it is handed over in; the pieces joined are its text.
struct Command {
  std::vector<std::string> pieces;
  std::string Text() const;
};

struct GroupCommand {
  // The group's table list in join order, each opened under its own name before the SELECT.
  std::vector<DataTable> tables;
  Command select;
  std::string target;  // X1A5Z9J<k>
};

// A column whose nulls become the variable's not-applicable code, a literal of the command
// language.
struct NotApplicableColumn {
  std::string name;
  std::string code;
};

struct YearCommands {
  std::vector<GroupCommand> groups;     // none when no variable is chosen: nothing else runs then
  std::vector<std::string> index_keys;  // one tag per key on every group table before the join
  Command joining;                      // into X1A5Z9J<n+1>
  std::string joined;                   // X1A5Z9J<n+1>
  // Filled on the joined table without being listed or counted (the REPLACE NotApplicableReplace
  // writes); empty when no column has a code.
  std::vector<NotApplicableColumn> not_applicable;
  // With the main job: the labour summary that gives jobid to rows the join left without one.
  std::optional<DataTable> labrsumm;
  std::string jobid_not_applicable;  // the code for a person without a labour summary row
  Command final_select;
  std::optional<Command> append;       // later calls, run with the result table current
  std::string appended;                // X1A5Z9J<n+2> on a later call
  std::vector<std::string> temporary;  // every table of the call in the temporary directory

  // The listed commands in the order they run.
  std::vector<const Command*> Listed() const;
};

// The name of the call's k-th temporary table.
std::string TemporaryTable(size_t k);

// The columns of the query's result that a restriction or sort key may name: the unit's keys, the
// weight column and the variables.
std::vector<ResultColumn> ResultColumnsOf(const CrossSectionQuery& q);

Command GroupSelect(const CrossSectionQuery& q, const TableGroup& g, size_t number,
                    const CommandInputs& in);
Command JoiningSelect(const CrossSectionQuery& q, size_t groups, const CommandInputs& in);
Command FinalSelect(size_t groups, bool first_call, const CommandInputs& in);
Command AppendFrom(size_t groups, const CommandInputs& in);
// The columns of these variables that have a not-applicable code (the query's: its non-key ones).
std::vector<NotApplicableColumn> NotApplicableColumns(const std::vector<ChosenVariable>& variables);
std::vector<NotApplicableColumn> NotApplicableColumns(const CrossSectionQuery& q);
// The not-applicable REPLACE (run on the current table, not listed) over these columns: each null
// becomes its code; empty when there is none.
std::string NotApplicableReplace(const std::vector<NotApplicableColumn>& columns);
std::string NotApplicableReplace(const std::vector<ChosenVariable>& variables);

// The whole call. An error names a table the query needs that tbltable lacks.
YearCommands BuildYearCommands(const CrossSectionQuery& q, bool first_call,
                               const CommandInputs& in);

}  // namespace velk::generation
