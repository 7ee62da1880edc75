#pragma once
// The command texts of one cross-sectional year, built from the query's plain values alone: no
// table is read and no file touched, so the same query always gives the same texts.
//
// A year's call runs, in order: per table group, its tables opened and its SELECT into the group
// table X1A5Z9J<k> of the temporary directory; the group tables given index tags on the unit's
// keys and joined into X1A5Z9J<n+1>; the nulls of outer joins replaced by not-applicable codes
// (not listed); the final SELECT with the restriction and sort order into the result table (first
// call) or into X1A5Z9J<n+2>, which the APPEND then adds to the result (later calls).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "generation/cross_section_query.h"
#include "generation/table_groups.h"

namespace velk::generation {

// What the texts take from outside the generator: where the tables are, every path as the quoted
// literal the command protocol writes, and the validated restriction and sort clauses.
struct CommandInputs {
  // A path as a quoted literal whose delimiter the path does not contain.
  std::function<std::string(const std::filesystem::path&)> quote;
  std::filesystem::path datadir;   // the survey data directory (its year folders "yearyyyy")
  std::filesystem::path tempdir;   // the run's temporary directory
  std::filesystem::path result;    // the result table's file: the query's path with ".dbf"
  std::filesystem::path database;  // the queries database the result is registered in
  std::string where;               // " WHERE ..." or empty
  std::string order_by;            // " ORDER BY ..." or empty
};

// A command as the pieces it is handed over in; the pieces joined are its text.
struct Command {
  std::vector<std::string> pieces;
  std::string Text() const;
};

// A survey table opened in a work area of its own, under its own name, before a group's SELECT.
struct OpenTable {
  std::string alias;
  std::filesystem::path path;
};

struct GroupCommand {
  std::vector<OpenTable> tables;  // the group's table list, in join order
  Command select;
  std::string target;  // X1A5Z9J<k>
};

struct YearCommands {
  std::vector<GroupCommand> groups;     // none when no variable is chosen: nothing else runs then
  std::vector<std::string> index_keys;  // one tag per key on every group table before the join
  Command joining;                      // into X1A5Z9J<n+1>
  std::string joined;                   // X1A5Z9J<n+1>
  // Run on the joined table without being listed or counted; empty when no column has a code.
  std::string not_applicable;
  // With the main job: the labour summary that gives jobid to rows the join left without one.
  std::optional<OpenTable> labrsumm;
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

// Where a survey table's file lies for the year: the data directory, or its year folder.
std::filesystem::path DataTablePath(const JoinLink& t, const CommandInputs& in,
                                    const std::string& year);

Command GroupSelect(const CrossSectionQuery& q, const TableGroup& g, size_t number,
                    const CommandInputs& in);
Command JoiningSelect(const CrossSectionQuery& q, size_t groups, const CommandInputs& in);
Command FinalSelect(size_t groups, bool first_call, const CommandInputs& in);
Command AppendFrom(size_t groups, const CommandInputs& in);
std::string NotApplicableReplace(const CrossSectionQuery& q);

// The whole call. An error names a table the query needs that tbltable lacks.
YearCommands BuildYearCommands(const CrossSectionQuery& q, bool first_call,
                               const CommandInputs& in);

}  // namespace velk::generation
