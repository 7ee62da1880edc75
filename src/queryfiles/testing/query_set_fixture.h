#pragma once
// A test's program with the query files installed over the demo catalogue and data, and the small
// helpers the query files' tests share: a query defined as the screens would leave it, the query
// on screen as plain values, and a directory's files as bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "definition/commands.h"
#include "definition/testing/demo.h"
#include "definition/unit_type.h"
#include "definition/years.h"
#include "engine/session/session.h"
#include "frame/enabling.h"
#include "frame/messages.h"
#include "frame/rows.h"
#include "frame/text.h"
#include "queryfiles/install.h"

namespace velk::queryfiles::testing {

namespace sfs = std::filesystem;

// The query on screen as the save and the open must keep it.
struct QueryState {
  bool llong = false;
  std::string weight, panel, unit;
  bool sortvar = true, outscope = false;
  int type = 1;
  std::vector<std::string> variables;  // name, lorderby, nsequence of the chosen ones
  std::vector<std::string> years, panels, where, ordby;
  // Every row of tblyear, whatever its filter: what a run takes its years from.
  std::vector<std::string> year_rows;
  friend bool operator==(const QueryState&, const QueryState&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const QueryState& s) {
  auto list = [&](const char* what, const std::vector<std::string>& v) {
    os << " " << what << "[";
    for (const auto& x : v) os << x << ";";
    os << "]";
  };
  os << "llong=" << s.llong << " weight=" << s.weight << " panel=" << s.panel << " unit=" << s.unit
     << " sort=" << s.sortvar << " outscope=" << s.outscope << " type=" << s.type;
  list("vars", s.variables);
  list("years", s.years);
  list("year rows", s.year_rows);
  list("panels", s.panels);
  list("where", s.where);
  list("ordby", s.ordby);
  return os;
}

class QueryFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d.Start();
    Install(*d.q);
    // The selection rules belong to the query definition; here a query with a variable and a year
    // may be saved.
    p().services.lvarandyearchosen = [this] {
      if (complete) return true;
      frame::dispmess(p(), "I00004");
      p().g.Glprocerror = true;
      return false;
    };
    dir = d.root.path() / "saved";
    sfs::create_directories(dir);
  }

  frame::Program& p() { return *d.p; }
  engine::Session& s() { return d.p->session; }
  std::string PathIn(const std::string& file) { return (dir / file).string(); }

  void Choose(std::string_view alias, std::string_view field, std::string_view value) {
    d.Tick(alias, field, value, true);
  }
  void AddWhere(const std::string& andor, int nandor, const std::string& line,
                bool deleted = false) {
    engine::WorkArea& w = s().Area("tblwhere");
    w.AppendBlank();
    w.Replace("CAndOr", engine::Value::Text(andor));
    w.Replace("nandor", engine::Value::Int(nandor));
    w.Replace("cwhereline", engine::Value::Text(line));
    if (deleted) w.Delete();
  }
  void AddOrderBy(const std::string& name, const std::string& year, const std::string& dir_word) {
    engine::WorkArea& o = s().Area("tblordby");
    o.AppendBlank();
    o.Replace("cname", engine::Value::Text(name));
    o.Replace("cyear", engine::Value::Text(year));
    o.Replace("cnameyear", engine::Value::Text(year.empty() ? name : name + "_" + year));
    o.Replace("cascdesc", engine::Value::Text(dir_word));
  }
  // The query now has unsaved changes, as every change on screen leaves it.
  void Touched() {
    definition::Changed(p(), true);
    frame::variableschosen(p());
  }

  QueryState State() {
    QueryState st;
    const frame::Globals& g = p().g;
    st.llong = g.gllongitudinal;
    st.weight = g.gcWeight;
    st.panel = g.gcPanel;
    st.sortvar = g.glSortvar;
    st.outscope = g.glOutofscope;
    st.type = d.q->s.type_value;
    const auto units = d.Where("tblanaly", "lchosen", "cunitanno");
    st.unit = units.empty() ? "" : units.front();
    engine::WorkArea& vars = s().Area("tblvarbi");
    const std::string filter = vars.filter();
    vars.SetFilter("lchosen");
    for (vars.GoTop(); !vars.Eof(); vars.Skip()) {
      st.variables.push_back(frame::TextOf(vars, "v_name") + ":" +
                             (frame::LogicalOf(vars, "lorderby") ? "T" : "F") + ":" +
                             std::to_string(frame::IntOf(vars, "nsequence")));
    }
    vars.SetFilter(filter);
    std::sort(st.variables.begin(), st.variables.end());
    st.years = d.Where("tblyear", "lchosen", "cyear");
    std::sort(st.years.begin(), st.years.end());
    engine::WorkArea& years = s().Area("tblyear");
    const std::string year_filter = years.filter();
    years.SetFilter("");
    for (years.GoTop(); !years.Eof(); years.Skip()) {
      st.year_rows.push_back(frame::TextOf(years, "cyear") + ":" +
                             (frame::LogicalOf(years, "lvalid") ? "valid" : "invalid") + ":" +
                             (frame::LogicalOf(years, "lchosen") ? "chosen" : "-"));
    }
    years.SetFilter(year_filter);
    st.panels = d.Where("tblPanel", "lchosen", "cPanel");
    st.where = d.Column("tblwhere", "cwhereline", false);
    for (const auto& f : {"cname", "cyear", "cnameyear", "cascdesc"}) {
      for (const auto& v : d.Column("tblordby", f)) st.ordby.push_back(v);
    }
    return st;
  }

  // Every file of a directory with its bytes.
  static std::map<std::string, std::string> Files(const sfs::path& in) {
    std::map<std::string, std::string> out;
    for (const auto& e : sfs::directory_iterator(in)) {
      std::ifstream f(e.path(), std::ios::binary);
      out[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(f), {});
    }
    return out;
  }

  definition::testing::DemoProgram d;
  sfs::path dir;
  bool complete = true;
};

}  // namespace velk::queryfiles::testing
