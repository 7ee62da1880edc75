#pragma once
// The one rule by which every output writer finds the catalogue variable of a result column, and
// the catalogue rows it reads for that.
//
// A writer reads the catalogue once (ReadCatalogue: every row of tblvarbi, tblwgt and tblcdebi,
// whatever filter or record pointer the screens left on them, which it does not touch), takes the
// result table's columns (ResultColumns) and resolves each column's short name
// (FindColumnVariable).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/session/work_area.h"
#include "frame/program_fwd.h"

namespace velk::output {

// The text of the language in force: `f` for "F", else `e`.
const std::string& InLanguage(std::string_view language, const std::string& e,
                              const std::string& f);

// One row of tblvarbi. Texts without trailing blanks; memos as stored.
struct Variable {
  std::string name;  // v_name
  std::string type_e, type_f;
  int width = 0;     // integer part of the length code v_length (7.2 gives 7)
  int decimals = 0;  // its first decimal digit (7.2 gives 2)
  std::string long_e, long_f;
  std::string format_e, format_f;
  std::string desc_e, desc_f;  // memos
  std::string pop_e, pop_f;    // memos
  std::string crange;
  std::string codeset;  // c_codeset, empty when the variable has no code set
  std::string theme;    // ct_code
  bool chosen = false;  // lchosen
};

// One row of tblcdebi.
struct Code {
  std::string set;    // c_set
  std::string value;  // c_value
  std::string text_e, text_f;
  bool range = false;  // c_range
  std::string rsvflg;  // "1" reserved, "0" ordinary
};

struct Catalogue {
  std::vector<Variable> variables;  // record order
  std::vector<std::string> weights;
  std::vector<Code> codes;  // record order

  // The variable whose name equals `name` (trailing blanks ignored, case-sensitive); null if none.
  const Variable* Find(std::string_view name) const;
  bool IsWeight(std::string_view name) const;
};

// Reads tblvarbi, tblwgt and tblcdebi from their open work areas (Error 13 when one is not open);
// rows marked deleted are left out. Moves no record pointer and changes no filter.
Catalogue ReadCatalogue(frame::Program& p);

// A column of the result table as the writers see it.
struct ResultColumn {
  std::string name;        // trimmed and in lower case, year suffix and the weight's "a" kept
  std::string short_name;  // `name` cut before its first "_"
  char type = 'C';
  int width = 0;
  int decimals = 0;
};

// The columns of the table open under `alias`, in their order. Error 13 when it is not open.
std::vector<ResultColumn> ResultColumns(frame::Program& p, std::string_view alias);

// How a short name resolved.
enum class Resolved {
  kVariable,       // a tblvarbi row of that name
  kWeight,         // "a" followed by a tblwgt weight that has a tblvarbi row
  kWeightMissing,  // "a" followed by a tblwgt weight without a tblvarbi row
  kNotAWeight,     // begins with "a"; the rest is no tblwgt weight
  kUnknown,        // no variable, and not beginning with "a"
};

struct ColumnVariable {
  Resolved how = Resolved::kUnknown;
  const Variable* variable = nullptr;  // set for kVariable and kWeight
  // The variable's name: the short name, or for the three weight-like cases the name without its
  // "a" (kNotAWeight keeps the "a").
  std::string name;
};

ColumnVariable FindColumnVariable(const Catalogue& catalogue, std::string_view short_name);

using ColumnVisit = std::function<void(const ResultColumn&, const ColumnVariable&)>;

// Walks the columns of the result open under `alias` in their order: `found` for each column that
// resolves to a variable, then `failed` for the first one that does not, after which the walk
// stops. With `merge_neighbours` a column whose short name equals the one before it is passed over
// (the year columns of one variable, the weight columns of a panel result).
void WalkColumns(frame::Program& p, const Catalogue& catalogue, std::string_view alias,
                 bool merge_neighbours, const ColumnVisit& found, const ColumnVisit& failed);

}  // namespace velk::output
