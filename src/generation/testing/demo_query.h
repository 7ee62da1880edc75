#pragma once
// Test support: a demo program with a saved query on screen whose unit, variables, years,
// restriction and sort order a test chooses, for the run tests of the generators.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "definition/commands.h"
#include "definition/testing/demo.h"
#include "definition/years.h"
#include "engine/container/database.h"
#include "engine/fs/fs.h"
#include "frame/enabling.h"
#include "frame/text.h"
#include "frame/window_set.h"
#include "queryfiles/install.h"
#include "queryfiles/save_commands.h"

namespace velk::generation::testing {

namespace fs = engine::fs;

struct QueryChoice {
  const char* unit;  // cunitanno
  const char* weight;
  std::vector<const char*> variables;
  std::vector<const char*> years;
  const char* restriction;                                // a row of tblwhere, or empty
  std::vector<std::pair<const char*, const char*>> sort;  // rows of tblordby
};

// A demo program with the query q1 saved in a directory whose name holds a blank and an
// apostrophe, and the query's unit, variables and years chosen.
class DemoQuery {
 public:
  explicit DemoQuery(definition::testing::DemoOptions options = {}) : d(options) {
    d.Start();
    querydir = d.root.path() / "my q's dir";
    fs::MakeDirs(querydir);
    NameTheQuery();
  }
  // The query is q1 of the query directory, saved and unchanged (again after a new query).
  void NameTheQuery() {
    frame::Globals& g = p().g;
    g.gcQuerydir = *frame::PathText(querydir) + "/";
    g.gcfnamewithoutpath = "q1";
    g.gcquerytbl = g.gcQuerydir + "q1";
    g.gcsqlfile = g.gcquerytbl + ".SQL";
    g.glSortvar = true;
    frame::disabletoolbutton(p(), "cmdsavequery");  // saved and unchanged
  }
  frame::Program& p() { return *d.p; }

  void Choose(const QueryChoice& c) {
    engine::WorkArea& a = p().session.Area("tblanaly");
    a.SetFilter("");
    for (a.GoTop(); !a.Eof(); a.Skip()) {
      engine::Value n = a.Get("cunitanno");
      a.Replace("lchosen", engine::Value::Logical(n.is_text() && n.text() == c.unit));
    }
    for (const char* v : c.variables) d.Tick("tblvarbi", "v_name", v, true);
    for (const char* y : c.years) d.Tick("tblyear", "cyear", y, true);
    p().g.gcWeight = c.weight;
    if (*c.restriction != 0) {
      engine::WorkArea& w = p().session.Area("tblwhere");
      w.AppendBlank();
      w.Replace("cwhereline", engine::Value::Text(c.restriction));
      w.Replace("nandor", engine::Value::Int(1));
    }
    engine::WorkArea& o = p().session.Area("tblordby");
    for (const auto& [name, direction] : c.sort) {
      o.AppendBlank();
      o.Replace("cnameyear", engine::Value::Text(name));
      o.Replace("cascdesc", engine::Value::Text(direction));
    }
  }

  // The query on screen becomes a panel query of `part` ("2", "2+3"): its tblPanel row ticked
  // and its years chosen as the year grid's click does.
  void ChoosePanel(const std::string& part) {
    p().g.gllongitudinal = true;
    p().g.gcPanel = part;
    engine::WorkArea& panels = p().session.Area("tblPanel");
    for (panels.GoTop(); !panels.Eof(); panels.Skip()) {
      const bool it = frame::TextOf(panels, "cPanel").starts_with(part + " (");
      panels.Replace("lchosen", engine::Value::Logical(it));
    }
    definition::setpanelyears(*d.q);
  }

  std::vector<std::string> TempFiles() {
    std::vector<std::string> names;
    for (const auto& e : fs::List(frame::ToPath(p().g.gcTempdir), "*")) names.push_back(e.name);
    return names;
  }
  engine::container::Database& Queries() { return *p().session.FindDatabase("queries"); }

  // What a complete run without an output dispatcher leaves: the result open and registered under
  // the query's name (no fill table, no temporary table), and the listing. The result is closed;
  // its column names are returned, joined by ",".
  std::string CloseCompleteResult() {
    engine::Session& s = p().session;
    EXPECT_TRUE(Queries().IsRegistered("q1"));
    EXPECT_FALSE(Queries().IsRegistered("X1A5Z9Y1"));
    EXPECT_FALSE(fs::FileExists(querydir / "X1A5Z9Y1.dbf"));
    EXPECT_TRUE(fs::FileExists(querydir / "q1.SQL"));
    std::string columns;
    if (!s.IsOpen("q1")) {
      ADD_FAILURE() << "the result q1 is not open";
      return columns;
    }
    for (const engine::ColumnInfo& col : s.Area("q1").columns()) {
      columns += (columns.empty() ? "" : ",") + col.name;
    }
    s.Close("q1");
    EXPECT_EQ(TempFiles(), std::vector<std::string>{});
    return columns;
  }
  std::string ListingText() {
    std::ifstream listing(querydir / "q1.SQL", std::ios::binary);
    return {std::istreambuf_iterator<char>(listing), std::istreambuf_iterator<char>()};
  }

  // What a stopped run leaves: the stop and I00038 shown, and no result, fill table, listing or
  // temporary table, on disk or registered.
  void ExpectStoppedClean(const std::string& stop) {
    EXPECT_EQ(d.screen.MessageCodes(), (std::vector<std::string>{stop, "I00038"}));
    EXPECT_FALSE(Queries().IsRegistered("q1"));
    EXPECT_FALSE(Queries().IsRegistered("X1A5Z9Y1"));
    EXPECT_FALSE(fs::FileExists(querydir / "q1.dbf"));
    EXPECT_FALSE(fs::FileExists(querydir / "X1A5Z9Y1.dbf"));
    EXPECT_FALSE(fs::FileExists(querydir / "q1.SQL"));
    EXPECT_EQ(TempFiles(), std::vector<std::string>{});
    EXPECT_FALSE(p().g.glkill);
  }

  definition::testing::DemoProgram d;
  fs::Path querydir;
};

// Saves the query on screen as `saved` (its directory made) through Save As, as the user does,
// then ends the program, so that a separate process (runquery) can open it; the data directory
// the program had, for that process. The screen keeps the messages of the save.
inline std::string SaveAsAndEnd(definition::testing::DemoProgram& d, const fs::Path& saved) {
  queryfiles::Install(*d.q);
  fs::MakeDirs(saved.parent_path());
  d.screen.Clear();
  d.screen.ChooseFile(saved.string());
  queryfiles::cmdsaveasquery_Click(*d.p);
  const std::string data = d.p->cdatadir;
  frame::ReleaseWindowSet(*d.p);
  d.p.reset();
  return data;
}

}  // namespace velk::generation::testing
