/*
 * Copies the chosen analysis unit and the chosen catalogue variables out of two open work areas
 * into plain strings and flags. ReadCrossSectionQuery takes the unit from ReadChosenUnit, then
 * walks tblvarbi once, and ReadVariable turns a chosen row into a value with its code from
 * NotApplicableCode. Both walks run under a TableState guard, which puts the work area back on
 * return.
 */
#include "generation/cross_section_query.h"

#include <algorithm>

#include "frame/guards.h"
#include "frame/program.h"
#include "frame/rows.h"
#include "frame/text.h"
#include "generation/keys.h"

namespace velk::generation {
namespace {

using frame::LogicalOf;
using frame::TextOf;

std::string LengthOf(const engine::Value& v) {
  return v.is_number() ? frame::AllTrim(v.number().Format(1)) : std::string();
}

ChosenVariable ReadVariable(engine::WorkArea& v) {
  const engine::Value length = v.Get("v_length");
  ChosenVariable c{.name = TextOf(v, "v_name"),
                   .type = TextOf(v, "v_typee"),
                   .length = LengthOf(length),
                   .table = TextOf(v, "r_entity"),
                   .not_applicable = {}};
  c.not_applicable = NotApplicableCode(c.type, length);
  return c;
}

}  // namespace

std::string NotApplicableCode(std::string_view v_typee, const engine::Value& v_length) {
  const std::string type = frame::RTrim(v_typee);
  const VarFormat f = buildvarformat(type, v_length);
  if (type == "Decimal")
    return frame::AllTrim(missingdecimalvalue(v_length).Format(ParseLengthCode(v_length).decimals));
  if (type == "Character" || type == "Date" || type == "Text" || type == "Numeric") {
    // A width of 5 gives "99999"; the clamp matters because a negative nInteger cast to size_t
    // would ask for a huge string.
    return std::string(static_cast<size_t>(std::max(f.nInteger, 0)), '9');
  }
  return {};
}

ChosenUnit ReadChosenUnit(frame::Program& p) {
  engine::WorkArea& units = p.session.Area("tblanaly");
  frame::TableState keep(units);
  for (units.GoTop(); !units.Eof(); units.Skip()) {
    // The first chosen row wins; with none chosen, the strings stay empty and groupby is false.
    if (!LogicalOf(units, "lchosen")) continue;
    return {.control = TextOf(units, "ctbleanal"),
            .groupby = LogicalOf(units, "groupby"),
            .csweight = TextOf(units, "csweight")};
  }
  return {};
}

CrossSectionQuery ReadCrossSectionQuery(frame::Program& p, std::string_view year, bool main_job,
                                        std::string_view weight, TableLinks links) {
  CrossSectionQuery q;
  q.year = std::string(year);
  q.main_job = main_job;
  q.weight = frame::RTrim(weight);
  const ChosenUnit unit = ReadChosenUnit(p);
  q.control = unit.control;
  q.groupby = unit.groupby;
  q.tables = std::move(links);

  engine::WorkArea& vars = p.session.Area("tblvarbi");
  frame::TableState keep(vars);
  vars.SetOrder(p.g.glSortvar ? "themevar" : "nsequence");
  for (vars.GoTop(); !vars.Eof(); vars.Skip()) {
    const std::string name = TextOf(vars, "v_name");
    // Recorded for unchosen rows too; a repeated name keeps the type of its first row.
    q.types.try_emplace(name, TextOf(vars, "v_typee"));
    // Tested apart from lchosen, because jobid need not be a chosen variable to supply its code.
    if (main_job && name == "jobid" && q.jobid_not_applicable.empty()) {
      q.jobid_not_applicable = ReadVariable(vars).not_applicable;
    }
    if (LogicalOf(vars, "lchosen")) q.variables.push_back(ReadVariable(vars));
  }
  return q;
}

}  // namespace velk::generation
