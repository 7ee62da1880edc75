#pragma once
// A SELECT command as written: what the parser (select_parse.cpp) reads and the planner
// (select_plan.cpp) resolves against the session. Nothing here is bound yet; names are as written.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/command/scanner.h"
#include "engine/expr/ast.h"

namespace velk::engine::command {

enum class Aggregate { kNone, kCount, kSum, kMin, kMax };

struct ColumnSpec {
  enum class Kind { kExpr, kStar, kTableStar };
  Kind kind = Kind::kExpr;
  // kExpr: the expression; the argument of an aggregate (null for COUNT(*)).
  std::unique_ptr<expr::Node> node;
  Aggregate aggregate = Aggregate::kNone;
  std::string table;  // kTableStar: the alias before ".*"
  std::string name;   // the output name written after the expression, empty for none
  int pos = 0;
};

struct JoinSpec {
  bool left = false;
  Name table;
  std::unique_ptr<expr::Node> on;
};

// One SELECT of a command; a UNION has several.
struct CoreSpec {
  int pos = 0;
  bool distinct = false;
  std::vector<ColumnSpec> columns;
  Name from;
  std::vector<JoinSpec> joins;
  std::unique_ptr<expr::Node> where;
  std::vector<std::unique_ptr<expr::Node>> group_by;
};

struct OrderSpec {
  std::unique_ptr<expr::Node> key;  // an output name, a column number or an expression
  bool descending = false;
};

struct IntoSpec {
  enum class Kind { kNone, kTable, kCursor };
  Kind kind = Kind::kNone;
  Name name;
  std::optional<Name> database;
};

struct SelectSpec {
  std::vector<CoreSpec> cores;
  std::vector<bool> union_all;  // per core after the first: UNION ALL (true) or UNION
  std::vector<OrderSpec> order;
  IntoSpec into;
};

// Parses a SELECT command; the scanner stands on the word SELECT. Errors 10 and 36.
SelectSpec ParseSelect(Scanner& s);

}  // namespace velk::engine::command
