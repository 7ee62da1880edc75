/*
 * Reads the ticked rows of the catalogue tables into a LongQuery and derives the result's columns
 * from it. Each reader clears the table's filter under a TableState, so that rows hidden on screen
 * count too. Only ChooseEarlierValidYears writes to a table, so its ticks count only for a
 * LongitudinalYears call made after it; that list then goes into ReadLongQuery. ReadLongQuery
 * leaves panel and panel_condition at their defaults, and LongResultColumns branches on panel, so
 * a panel query must have it set in between.
 */
#include "generation/long_query.h"

#include <algorithm>
#include <map>

#include "frame/guards.h"
#include "frame/program.h"
#include "frame/rows.h"
#include "frame/text.h"
#include "generation/keys.h"

namespace velk::generation {
namespace {

using frame::LogicalOf;
using frame::TextOf;

// A panel number as panel21 writes it: one or two digits, zero-padded to two, not 0.
std::optional<std::string> PanelCode(std::string_view text) {
  const std::string t = frame::AllTrim(std::string(text));
  if (t.empty() || t.size() > 2) return std::nullopt;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // At most two digits get this far, so stoi can neither throw nor overflow; "0" and "00" are
  // refused here.
  if (std::stoi(t) == 0) return std::nullopt;
  return t.size() == 1 ? "0" + t : t;
}

}  // namespace

// Splits at the first plus only: "2+3+4" leaves "3+4" as the second half, which is too long for a
// panel number, and "2+" leaves an empty one, so both give nullopt.
std::optional<std::string> PanelCondition(std::string_view panel_part) {
  const size_t plus = panel_part.find('+');
  if (plus == std::string_view::npos) {
    const std::optional<std::string> code = PanelCode(panel_part);
    if (!code) return std::nullopt;
    return "panel21=\"" + *code + "\"";
  }
  const std::optional<std::string> first = PanelCode(panel_part.substr(0, plus));
  const std::optional<std::string> second = PanelCode(panel_part.substr(plus + 1));
  if (!first || !second) return std::nullopt;
  // The brackets keep the OR together when the condition is joined to others by AND.
  return "(panel21=\"" + *first + "\" OR panel21=\"" + *second + "\")";
}

std::optional<std::string> ReadPanelCondition(frame::Program& p) {
  std::string part = p.g.gcPanel;
  engine::WorkArea& panels = p.session.Area("tblPanel");
  frame::TableState keep(panels);
  panels.SetFilter("");
  for (panels.GoTop(); !panels.Eof(); panels.Skip()) {
    if (LogicalOf(panels, "lchosen")) {
      const std::string label = TextOf(panels, "cPanel");
      // A label starting "2+3 (" gives "2+3 ", whose trailing blank PanelCode trims; a label with
      // no bracket is taken whole. The first chosen row in table order wins.
      part = label.substr(0, label.find('('));
      break;
    }
  }
  return PanelCondition(part);
}

void ChooseEarlierValidYears(frame::Program& p) {
  const std::vector<std::string> years = LongitudinalYears(p);
  if (years.empty()) return;
  engine::WorkArea& y = p.session.Area("tblyear");
  frame::TableState keep(y);
  y.SetFilter("");
  for (y.GoTop(); !y.Eof(); y.Skip()) {
    // Four-digit years compare correctly as text. With 1998 as the latest chosen year, a valid
    // 1996 is ticked, while 1998 and later years keep their state.
    if (LogicalOf(y, "lvalid") && TextOf(y, "cyear") < years.back()) {
      y.Replace("lchosen", engine::Value::Logical(true));
    }
  }
}

std::vector<std::string> LongitudinalYears(frame::Program& p) {
  engine::WorkArea& y = p.session.Area("tblyear");
  frame::TableState keep(y);
  y.SetFilter("");
  std::vector<std::string> years;
  for (y.GoTop(); !y.Eof(); y.Skip()) {
    if (LogicalOf(y, "lchosen")) years.push_back(TextOf(y, "cyear"));
  }
  // unique drops only neighbouring duplicates, so the sort must come first; it also puts the
  // latest year at back().
  std::sort(years.begin(), years.end());
  years.erase(std::unique(years.begin(), years.end()), years.end());
  return years;
}

LongQuery ReadLongQuery(frame::Program& p, bool main_job, std::string_view weight, TableLinks links,
                        std::vector<std::string> years, bool restricted) {
  LongQuery q;
  // Must precede the next statement, which moves links away.
  const std::vector<std::string> keys =
      loadkeyarray(links, ReadChosenUnit(p).control, true, main_job);
  q.query = ReadCrossSectionQuery(p, "", main_job, weight, std::move(links));
  q.years = std::move(years);
  q.out_of_scope = p.g.glOutofscope;
  q.restricted = restricted;
  q.name = frame::RTrim(p.g.gcfnamewithoutpath);
  // If the unit table is not among the links, parent stays empty and control_islong false.
  if (const TableLink* c = q.query.Table(q.query.control)) {
    q.parent = c->parent;
    q.control_islong = c->islong;
  }

  // The column type of every catalogue variable by name, for the keys and the chosen variables.
  std::map<std::string, std::string> formats;
  {
    engine::WorkArea& vars = p.session.Area("tblvarbi");
    frame::TableState keep(vars);
    vars.SetFilter("");
    for (vars.GoTop(); !vars.Eof(); vars.Skip()) {
      // The first catalogue row of a name wins; later duplicates are ignored.
      formats.try_emplace(TextOf(vars, "v_name"),
                          buildvarformat(TextOf(vars, "v_typee"), vars.Get("v_length")).cVarformat);
    }
  }
  auto format = [&formats](const std::string& name) {
    auto f = formats.find(name);
    return f != formats.end() ? f->second : std::string("C(10) ");
  };
  for (const std::string& k : keys) q.keys.push_back({k, format(k)});
  // Every weight has a dictionary row; the by-years width stands in should one lack it.
  q.weight_format = formats.count(q.query.weight) > 0 ? format(q.query.weight) : "N(10,4) ";
  // formats and by_year grow in step with query.variables and are read by the same index. A
  // variable whose table is not among the links counts as not changing with the year.
  for (const ChosenVariable& v : q.query.variables) {
    q.formats.push_back(format(v.name));
    const TableLink* t = q.query.Table(v.table);
    q.by_year.push_back(t != nullptr && t->islong);
  }

  engine::WorkArea& units = p.session.Area("tblanaly");
  frame::TableState keep(units);
  units.SetFilter("");
  for (units.GoTop(); !units.Eof(); units.Skip()) {
    if (LogicalOf(units, "groupby")) q.grouped.push_back(TextOf(units, "ctbleanal"));
  }
  return q;
}

std::vector<ResultColumn> LongResultColumns(const LongQuery& q) {
  std::vector<ResultColumn> out;
  auto type = [&q](const std::string& name) {
    auto t = q.query.types.find(name);
    return t != q.query.types.end() ? t->second : std::string("Character");
  };
  for (const TypedColumn& k : q.keys) out.push_back({k.name, type(k.name)});
  if (q.panel) {
    for (const std::string& y : q.years) out.push_back({"a" + q.query.weight + "_" + y, "Decimal"});
  } else {
    out.push_back({"a" + q.query.weight, "Decimal"});
  }
  // The first pass lists the variables that do not change with the year, the second the others,
  // each with its years together. With age26 by year, sex21 not, and years 1997 and 1998, the
  // order is sex21, age26_1997, age26_1998.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < q.query.variables.size(); ++i) {
      const ChosenVariable& v = q.query.variables[i];
      if (q.by_year[i] != (pass == 1)) continue;
      if (!q.by_year[i]) {
        out.push_back({v.name, v.type});
        continue;
      }
      for (const std::string& y : q.years) out.push_back({v.name + "_" + y, v.type});
    }
  }
  return out;
}

}  // namespace velk::generation
