/*
 * Turns the stored restriction and sort rows into the text of a WHERE and an ORDER BY clause, or
 * into a fault naming the first row that cannot be used. ValidateClauses reads both tables through
 * EachLiveRecord, hands the rows to sqlwhere and sqlorderby, and shows the fault. Column names
 * must pass FindColumn, and values ValueLiteral, before they join the text. Condition judges one
 * row alone, while sqlwhere carries the bracket depth from row to row, since a bracket may close
 * in a later row than it opens.
 */
#include "generation/clauses.h"

#include <algorithm>
#include <array>
#include <utility>

#include "definition/restriction_values.h"
#include "engine/fs/fs.h"
#include "frame/guards.h"
#include "frame/messages.h"
#include "frame/program.h"
#include "frame/text.h"
#include "generation/literals.h"

namespace velk::generation {
namespace {

// The operator texts of tbloper in either language (Windows-1252) and the signs they stand for.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kOperators = {{
    {"equals", "="},
    {"not equals", "<>"},
    {"more than", ">"},
    {"less than", "<"},
    {"\xE9gal", "="},
    {"pas \xE9gal", "<>"},
    {"plus que", ">"},
    {"moins que", "<"},
}};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsName(std::string_view s) {
  if (s.empty() || IsDigit(s[0])) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return IsDigit(c) || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

// The name test comes first because both callers write the row's own spelling into the command,
// not the column's. The pointer leads into `columns` and lasts no longer than that vector's
// elements.
const ResultColumn* FindColumn(const std::vector<ResultColumn>& columns, std::string_view name) {
  if (!IsName(name)) return nullptr;
  for (const ResultColumn& c : columns) {
    if (engine::fs::EqualsNoCase(frame::RTrim(c.name), name)) return &c;
  }
  return nullptr;
}

// A number the restriction rule lets through ("5", "5.", ".5"), written so that the expression
// reader takes it: "5." as "5.0", ".5" as "0.5".
std::string NumberLiteral(std::string_view v) {
  const size_t point = v.find('.');
  if (point == std::string_view::npos) return std::string(v);
  const std::string_view whole = v.substr(0, point), frac = v.substr(point + 1);
  return (whole.empty() ? "0" : std::string(whole)) + "." +
         (frac.empty() ? "0" : std::string(frac));
}

// The value as it goes into the clause for a column of this type word, or nullopt when the rule
// the Query Wizard follows too refuses it.
std::optional<std::string> ValueLiteral(std::string_view type, std::string_view value) {
  const std::string t = frame::RTrim(type);
  if (!definition::RunnableRestrictionValue(t, value)) return std::nullopt;
  // Only these two types go into the command bare; a Date is quoted like text, so 19990101 becomes
  // '19990101'.
  if (t == "Numeric" || t == "Decimal") return NumberLiteral(value);
  return QuotedText(value);
}

std::string RowFault(int recno, std::string_view line) {
  return "row " + std::to_string(recno) + ": " + frame::AllTrim(line);
}

// One restriction as its piece after the connector, or nullopt when a part of it is refused.
std::optional<std::string> Condition(const Restriction& r,
                                     const std::vector<ResultColumn>& columns) {
  const std::string line = frame::RTrim(r.cwhereline);
  // The line is cut at its first and last blank: "chr2 not equals 24" gives "chr2", "not equals"
  // and "24". The operator may hold blanks and the value may not; a line with fewer than two
  // blanks is refused.
  const size_t first = line.find(' '), last = line.rfind(' ');
  if (first == std::string::npos || first == last || r.nnolbrack < 0 || r.nnorbrack < 0) {
    return std::nullopt;
  }
  const std::string token = line.substr(0, first);
  std::string value = line.substr(last + 1);
  const std::string op = line.substr(first + 1, last - first - 1);

  // Negative counts were refused above; cast to size_t, -1 would become a huge number.
  const size_t open = static_cast<size_t>(r.nnolbrack), close = static_cast<size_t>(r.nnorbrack);
  // "((num1" with a count of 2 has its first other character at 2 and passes. A bracket beyond the
  // count stays in the column name, which FindColumn refuses.
  if (token.size() < open || token.find_first_not_of('(') < open) return std::nullopt;
  // At least one character must remain as the value; this also keeps the subtraction below from
  // wrapping.
  if (value.size() <= close) return std::nullopt;
  for (size_t k = value.size() - close; k < value.size(); ++k) {
    if (value[k] != ')') return std::nullopt;
  }
  value.resize(value.size() - close);

  const ResultColumn* column = FindColumn(columns, std::string_view(token).substr(open));
  if (column == nullptr) return std::nullopt;
  auto sign = std::find_if(kOperators.begin(), kOperators.end(),
                           [&](const auto& o) { return o.first == op; });
  if (sign == kOperators.end()) return std::nullopt;
  std::optional<std::string> literal = ValueLiteral(column->type, value);
  if (!literal) return std::nullopt;
  // The opening brackets are still in the token. The closing ones were cut off so that they stand
  // outside the quotes: "2))" becomes '2')).
  return " " + token + " " + std::string(sign->second) + " " + *literal + std::string(close, ')');
}

}  // namespace

WhereClause sqlwhere(const std::vector<Restriction>& rows,
                     const std::vector<ResultColumn>& columns) {
  WhereClause out;
  int depth = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Restriction& r = rows[i];
    std::string connector = " WHERE";
    // The first row's nandor is ignored; in a later row a value other than 1 or 2 leaves the
    // connector empty, which is refused below.
    if (i > 0) connector = r.nandor == 1 ? " AND" : r.nandor == 2 ? " OR" : "";
    std::optional<std::string> condition = Condition(r, columns);
    depth += r.nnolbrack - r.nnorbrack;
    // The depth may not fall below zero after a row and must be zero after the last. An unclosed
    // bracket is therefore reported on the last row, even if an earlier one opened it.
    const bool balanced = depth >= 0 && (i + 1 < rows.size() || depth == 0);
    if (connector.empty() || !condition || !balanced) {
      out.pieces.clear();
      out.fault = RowFault(r.recno, r.cwhereline);
      return out;
    }
    out.pieces.push_back(connector + *condition);
  }
  return out;
}

OrderByClause sqlorderby(const std::vector<SortKey>& keys,
                         const std::vector<ResultColumn>& columns) {
  OrderByClause out;
  std::string list;
  for (const SortKey& k : keys) {
    const std::string name = frame::AllTrim(k.cnameyear);
    if (FindColumn(columns, name) == nullptr) {
      out.fault = RowFault(k.recno, name + " " + frame::AllTrim(k.cascdesc));
      return out;
    }
    // Only "A" sorts upwards; a blank or other direction gives DESC.
    list += ", " + name + (frame::AllTrim(k.cascdesc) == "A" ? " ASC" : " DESC");
  }
  // Dropping the first comma leaves the blank that must follow ORDER BY: ", a DESC, b ASC" becomes
  // " a DESC, b ASC".
  if (!list.empty()) out.piece = " ORDER BY" + list.substr(1);
  return out;
}

namespace {

// Calls `row` on each record of the table not marked deleted, in record order.
template <typename Row>
void EachLiveRecord(frame::Program& p, std::string_view alias, Row row) {
  frame::KeepCurrentArea keep(p.session);
  engine::WorkArea& a = p.session.Area(alias);
  const uint32_t at = a.Recno();
  const bool at_end = a.Eof();
  for (uint32_t n = 1; n <= a.RecCount(); ++n) {
    a.Go(n);
    // The number passed on counts deleted records too, so a fault names the record's place in the
    // table.
    if (!a.Deleted()) row(a, static_cast<int>(n));
  }
  // Going to a record number cannot bring back the end-of-file state, so it is reached by stepping
  // past the last record.
  if (at_end || at == 0) {
    a.GoBottom();
    if (!a.Eof()) a.Skip();
  } else {
    a.Go(at);
  }
}

std::string TextOf(engine::WorkArea& a, std::string_view field) {
  engine::Value v = a.Get(field);
  return v.is_text() ? v.text() : std::string();
}

// A value that is no number counts as 0, and a fraction is cut off.
int IntOf(engine::WorkArea& a, std::string_view field) {
  engine::Value v = a.Get(field);
  return v.is_number() ? static_cast<int>(v.number().ToDouble()) : 0;
}

}  // namespace

std::vector<Restriction> ReadRestrictions(frame::Program& p) {
  std::vector<Restriction> rows;
  EachLiveRecord(p, "tblwhere", [&](engine::WorkArea& a, int n) {
    rows.push_back({.recno = n,
                    .cwhereline = TextOf(a, "cwhereline"),
                    .nnolbrack = IntOf(a, "nnolbrack"),
                    .nnorbrack = IntOf(a, "nnorbrack"),
                    .nandor = IntOf(a, "nandor")});
  });
  return rows;
}

std::vector<SortKey> ReadSortKeys(frame::Program& p) {
  std::vector<SortKey> keys;
  EachLiveRecord(p, "tblordby", [&](engine::WorkArea& a, int n) {
    keys.push_back(
        {.recno = n, .cnameyear = TextOf(a, "cnameyear"), .cascdesc = TextOf(a, "cascdesc")});
  });
  return keys;
}

std::optional<Clauses> ValidateClauses(frame::Program& p,
                                       const std::vector<ResultColumn>& columns) {
  Clauses c{.where = sqlwhere(ReadRestrictions(p), columns),
            .order_by = sqlorderby(ReadSortKeys(p), columns)};
  // A faulty sort key is shown only when the restrictions have passed, so one call shows at most
  // one message.
  const std::optional<std::string>& fault = c.where.fault ? c.where.fault : c.order_by.fault;
  if (fault) {
    frame::dispmess(p, "E00014", *fault);
    return std::nullopt;
  }
  return c;
}

}  // namespace velk::generation
