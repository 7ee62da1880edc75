#pragma once
// The restriction and sort clauses of a run's final SELECT: the only place where text from outside
// the program (the rows of tblwhere and tblordby, which a query's .SRT and .SOT files fill) enters
// a command. A clause is built only from validated parts: the column must be a column of this
// query's result, the operator one of the eight operator texts, the brackets those the row counts,
// a Numeric or Decimal value a number, a Date value a date yyyymmdd, a Character or Text value a
// literal quoted with a delimiter it does not hold. A row that fails gives no clause: the fault
// names it and the run must not begin (ValidateClauses).

#include <optional>
#include <string>
#include <vector>

#include "frame/program_fwd.h"

namespace velk::generation {

// A column of the query's result that a restriction or sort key may name: the variable's name, or
// its name, "_" and the year of a longitudinal column; and the variable's English type word.
struct ResultColumn {
  std::string name;
  std::string type;
};

// One live row of tblwhere, as stored.
struct Restriction {
  int recno = 0;
  std::string cwhereline;
  int nnolbrack = 0;
  int nnorbrack = 0;
  int nandor = 1;
};

// One live row of tblordby.
struct SortKey {
  int recno = 0;
  std::string cnameyear;
  std::string cascdesc;
};

// The pieces of a WHERE clause (one per restriction, each with its leading blank: " WHERE ...",
// " AND ...", " OR ..."), handed to the command one by one; or the row that cannot be used
// ("row 3: x)OR(1=1 equals 5").
struct WhereClause {
  std::vector<std::string> pieces;
  std::optional<std::string> fault;
};
WhereClause sqlwhere(const std::vector<Restriction>& rows,
                     const std::vector<ResultColumn>& columns);

// The ORDER BY clause as one piece (" ORDER BY a DESC, b ASC"), or the key that cannot be used.
struct OrderByClause {
  std::string piece;
  std::optional<std::string> fault;
};
OrderByClause sqlorderby(const std::vector<SortKey>& keys,
                         const std::vector<ResultColumn>& columns);

// The live rows of tblwhere and tblordby in record order. Neither the current work area nor the
// tables' record pointers change.
std::vector<Restriction> ReadRestrictions(frame::Program& p);
std::vector<SortKey> ReadSortKeys(frame::Program& p);

// Both clauses of the query on screen for a result of these columns. When a row cannot be used,
// E00014 names it and nullopt is returned: nothing may be run or deleted. An empty WHERE clause or
// ORDER BY piece means the query has no restriction or no sort key.
struct Clauses {
  WhereClause where;
  OrderByClause order_by;
};
std::optional<Clauses> ValidateClauses(frame::Program& p, const std::vector<ResultColumn>& columns);

}  // namespace velk::generation
