// The SELECT grammar the generators write:
//
//   select := core { UNION [ALL] core } [order-by] [into]
//   core   := SELECT [DISTINCT] column { , column } FROM [FORCE] table { join }
//             { into | WHERE cond | GROUP BY item { , item } | order-by }
//   join   := [INNER | LEFT [OUTER]] JOIN table ON cond
//   column := * | alias.* | expr [[AS] name] | COUNT(*) | COUNT|SUM|MIN|MAX(expr) [[AS] name]
//   into   := INTO TABLE path [DATABASE name-or-path] [PLAIN] [NOCONSOLE] | INTO CURSOR name
//
// The INTO clause comes once, after the joins or at the very end; ORDER BY belongs to the whole
// command and so closes a union.

#include <cctype>

#include "engine/command/select_syntax.h"
#include "engine/error.h"
#include "engine/expr/parser.h"

namespace velk::engine::command {
namespace {

bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::unique_ptr<expr::Node> ParseExpr(Scanner& s) {
  s.SkipBlanks();
  size_t p = s.pos();
  if (p >= s.text().size()) s.Fail(kSyntaxError, "Syntax error: an expression expected", p);
  auto node = expr::ParsePrefix(s.text(), p);
  s.set_pos(p);
  return node;
}

// COUNT(*), COUNT(e), SUM(e), MIN(e), MAX(e) as a whole column. MIN and MAX of several arguments
// are the expression functions, and are left to the expression parser.
bool ParseAggregate(Scanner& s, ColumnSpec& c) {
  const size_t start = s.pos();
  std::string_view w = s.PeekWord();
  Aggregate a = Aggregate::kNone;
  if (IsKeyword(w, "COUNT") || IsKeyword(w, "CNT")) a = Aggregate::kCount;
  if (IsKeyword(w, "SUM")) a = Aggregate::kSum;
  if (IsKeyword(w, "MIN")) a = Aggregate::kMin;
  if (IsKeyword(w, "MAX")) a = Aggregate::kMax;
  if (a == Aggregate::kNone) return false;
  s.SkipBlanks();
  const size_t word_pos = s.pos();
  s.set_pos(word_pos + w.size());
  if (!s.AcceptChar('(')) {
    s.set_pos(start);
    return false;
  }
  if (a == Aggregate::kCount && s.AcceptChar('*')) {
    s.ExpectChar(')', "')'");
  } else {
    c.node = ParseExpr(s);
    if (s.Peek() == ',' && (a == Aggregate::kMin || a == Aggregate::kMax)) {
      c.node.reset();
      s.set_pos(start);
      return false;
    }
    s.ExpectChar(')', "')'");
  }
  c.aggregate = a;
  // An aggregate is the whole column: an operator after it is outside what is supported.
  char next = s.Peek();
  if (next != ',' && next != '\0' && !IsIdentChar(next)) {
    s.Fail(kSyntaxError, "Syntax error: an aggregate must be a whole column", s.pos());
  }
  return true;
}

ColumnSpec ParseColumn(Scanner& s) {
  ColumnSpec c;
  s.SkipBlanks();
  c.pos = static_cast<int>(s.pos());
  if (s.AcceptChar('*')) {
    c.kind = ColumnSpec::Kind::kStar;
    return c;
  }
  // alias.*
  std::string_view w = s.PeekWord();
  if (!w.empty()) {
    size_t after = s.pos() + w.size();
    std::string_view t = s.text();
    if (after + 1 < t.size() && t[after] == '.' && t[after + 1] == '*') {
      c.kind = ColumnSpec::Kind::kTableStar;
      c.table = std::string(w);
      s.set_pos(after + 2);
      return c;
    }
  }
  if (!ParseAggregate(s, c)) c.node = ParseExpr(s);
  // The output name follows without AS (AS is taken too); FROM and a comma end the column.
  if (s.Accept("AS")) {
    c.name = s.ReadName("a column name").text;
  } else if (!s.PeekWord().empty() && !s.PeekKeyword("FROM")) {
    c.name = s.ReadName("a column name").text;
  }
  return c;
}

void ParseInto(Scanner& s, IntoSpec& into) {
  if (into.kind != IntoSpec::Kind::kNone) {
    s.Fail(kSyntaxError, "Syntax error: a second INTO clause", s.pos());
  }
  if (s.Accept("TABLE") || s.Accept("DBF")) {
    into.kind = IntoSpec::Kind::kTable;
    into.name = s.ReadPath("a table name", false);
    if (s.Accept("DATABASE")) into.database = s.ReadPath("a database", false);
  } else if (s.Accept("CURSOR")) {
    into.kind = IntoSpec::Kind::kCursor;
    into.name = s.ReadName("a cursor name");
  } else {
    s.Unexpected();
  }
  // Display options a SELECT may carry; they do not change the table.
  while (s.Accept("PLAIN") || s.Accept("NOCONSOLE")) {
  }
}

void ParseOrder(Scanner& s, SelectSpec& spec) {
  if (!spec.order.empty()) s.Fail(kSyntaxError, "Syntax error: a second ORDER BY", s.pos());
  s.Expect("BY");
  do {
    OrderSpec o;
    o.key = ParseExpr(s);
    if (s.Accept("DESC") || s.Accept("DESCENDING")) {
      o.descending = true;
    } else if (!s.Accept("ASC")) {
      s.Accept("ASCENDING");
    }
    spec.order.push_back(std::move(o));
  } while (s.AcceptChar(','));
}

CoreSpec ParseCore(Scanner& s, SelectSpec& spec, bool& more) {
  CoreSpec core;
  s.SkipBlanks();
  core.pos = static_cast<int>(s.pos());
  s.Expect("SELECT");
  if (s.Accept("DISTINCT")) core.distinct = true;
  do {
    core.columns.push_back(ParseColumn(s));
  } while (s.AcceptChar(','));
  s.Expect("FROM");
  s.Accept("FORCE");
  core.from = s.ReadName("a table name");
  while (true) {
    JoinSpec j;
    if (s.Accept("INNER")) {
      s.Expect("JOIN");
    } else if (s.Accept("LEFT")) {
      j.left = true;
      s.Accept("OUTER");
      s.Expect("JOIN");
    } else if (!s.Accept("JOIN")) {
      break;
    }
    j.table = s.ReadName("a table name");
    s.Expect("ON");
    j.on = ParseExpr(s);
    core.joins.push_back(std::move(j));
  }
  more = false;
  while (!s.AtEnd()) {
    if (s.Accept("INTO")) {
      ParseInto(s, spec.into);
    } else if (s.PeekKeyword("WHERE")) {
      if (core.where) s.Fail(kSyntaxError, "Syntax error: a second WHERE", s.pos());
      s.Accept("WHERE");
      core.where = ParseExpr(s);
    } else if (s.Accept("GROUP")) {
      if (!core.group_by.empty()) s.Fail(kSyntaxError, "Syntax error: a second GROUP BY", s.pos());
      s.Expect("BY");
      do {
        core.group_by.push_back(ParseExpr(s));
      } while (s.AcceptChar(','));
    } else if (s.Accept("ORDER")) {
      ParseOrder(s, spec);
    } else if (s.PeekKeyword("UNION")) {
      if (!spec.order.empty() || spec.into.kind != IntoSpec::Kind::kNone) {
        s.Fail(kSyntaxError, "Syntax error: ORDER BY and INTO close a union", s.pos());
      }
      s.Accept("UNION");
      spec.union_all.push_back(s.Accept("ALL"));
      more = true;
      break;
    } else {
      s.Unexpected();
    }
  }
  return core;
}

}  // namespace

SelectSpec ParseSelect(Scanner& s) {
  SelectSpec spec;
  bool more = true;
  while (more) spec.cores.push_back(ParseCore(s, spec, more));
  if (spec.into.kind == IntoSpec::Kind::kNone) {
    s.Fail(kSyntaxError, "Syntax error: the command needs an INTO clause", s.pos());
  }
  return spec;
}

}  // namespace velk::engine::command
