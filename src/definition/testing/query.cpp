/*
 * Drives the screens' own handlers to reach a chosen type and unit, then writes rows straight into
 * the session tables. The constructor must finish first, since changing type or unit starts a new
 * query.
 */
#include "definition/testing/query.h"

#include <algorithm>
#include <stdexcept>

#include "definition/query_screens.h"
#include "definition/unit_type.h"

namespace velk::definition::testing {

Query::Query(int type, const char* unit, DemoOptions options) : d(options) {
  d.Start();
  // The type comes first because its handler refilters tblanaly, and the item number below counts
  // filtered rows.
  if (type != kCrossSectional) opgTypeAnal_InteractiveChange(*d.q, type);
  const std::vector<std::string> units = d.Column("tblanaly", "cunitanno", false);
  auto it = std::find(units.begin(), units.end(), unit);
  // CboUnitanal_Click returns silently on an item past the end, so a mistyped unit has to stop the
  // test here.
  if (it == units.end()) throw std::logic_error(std::string("unit not offered: ") + unit);
  CboUnitanal_DropDown(*d.q);
  CboUnitanal_Click(*d.q, static_cast<int>(it - units.begin()) + 1);
  // Drops messages shown during set-up, such as I00051 for unit 07.
  d.screen.Clear();
}

void Query::Variables(const std::vector<std::string>& names, bool on) {
  for (const std::string& n : names) d.Tick("tblvarbi", "v_name", n, on);
}

void Query::Years(const std::vector<std::string>& years, bool on) {
  for (const std::string& y : years) d.Tick("tblyear", "cyear", y, on);
}

void Query::Restriction(const std::string& line, int brackets, bool deleted) {
  engine::WorkArea& w = d.p->session.Area("tblwhere");
  w.AppendBlank();
  w.Replace("cwhereline", engine::Value::Text(line));
  w.Replace("nnolbrack", engine::Value::Int(brackets));
  if (deleted) w.Delete();
}

void Query::SortKey(const std::string& name, const std::string& year) {
  engine::WorkArea& o = d.p->session.Area("tblordby");
  o.AppendBlank();
  o.Replace("cname", engine::Value::Text(name));
  o.Replace("cyear", engine::Value::Text(year));
}

void Query::AddChosenVariables(int n, const std::string& r_entity) {
  engine::WorkArea& v = d.p->session.Area("tblvarbi");
  // Numbering restarts at x1 on each call, so calling twice with n = 2 appends x1 and x2 twice.
  for (int i = 1; i <= n; ++i) {
    v.AppendBlank();
    v.Replace("v_name", engine::Value::Text("x" + std::to_string(i)));
    v.Replace("ct_code", engine::Value::Text("02100"));
    v.Replace("r_entity", engine::Value::Text(r_entity));
    v.Replace("lchosen", engine::Value::Logical(true));
  }
}

}  // namespace velk::definition::testing
