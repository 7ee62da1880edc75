// The longitudinal generator by panel run from submitquery over the demo data (1990 to 2004), the
// panel ticked as the year grid ticks it and its years chosen by setpanelyears: the results
// compared with the same questions answered by hand in SQLite (testdata/panel_check.py, through
// dbfread) for one panel, a pair of panels and a panel whose later years lie past the data; a
// stopped run; a saved panel query run from the shell by runquery.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "definition/testing/query.h"
#include "definition/years.h"
#include "engine/container/database.h"
#include "engine/dbf/table.h"
#include "frame/rows.h"
#include "frame/window_set.h"
#include "generation/run_control.h"
#include "generation/testing/demo_query.h"
#include "generation/testing/run_outputs.h"
#include "queryfiles/install.h"
#include "queryfiles/save_commands.h"
#include "testing/run_program.h"

namespace velk::generation {
namespace {

using testing::DemoQuery;
using testing::QueryChoice;
namespace fs = engine::fs;

std::vector<std::string> ChosenYears(DemoQuery& x) {
  std::vector<std::string> years = x.d.Where("tblyear", "lchosen", "cyear");
  std::sort(years.begin(), years.end());
  return years;
}

struct PanelCase {
  const char* name;  // the case of panel_check.py
  const char* panel;
  QueryChoice choice;  // no years: the panel gives them
  std::vector<std::string> years;
  const char* unit_table;  // of the unit of analysis
};

// Shown as the case it is in test names.
void PrintTo(const PanelCase& c, std::ostream* os) { *os << c.name; }

// The small demo set has, in each panel, neither a person who joined a panel household later nor
// one without a year-end record in a middle year. Makes both of two longitudinal persons of the
// panel `code` who have rows in the unit table of the latest year: the first becomes a later
// joiner (wave21 "1", so the panel leaves it out), the second loses its dec31m record of `middle`
// (its weight is 0 that year).
void MakePanelCases(frame::Program& p, const std::string& code, const std::string& middle,
                    const std::string& latest, const std::string& unit_table) {
  engine::Session other;
  const fs::Path data = fs::FromText(p.cdatadir);
  auto ids = [&](const fs::Path& table) {
    engine::WorkArea& a = other.Use(table.string(), {});
    std::vector<std::string> out;
    for (a.GoTop(); !a.Eof(); a.Skip()) out.push_back(a.Get("personid").text());
    other.CloseArea(a.number());
    return out;
  };
  const std::vector<std::string> in_unit = ids(data / ("YEAR" + latest) / (unit_table + ".dbf"));
  const std::vector<std::string> at_middle = ids(data / ("YEAR" + middle) / "dec31m.dbf");
  auto has = [](const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
  };
  engine::WorkArea& person = other.Use((data / "person.dbf").string(), {});
  std::vector<std::string> chosen;
  for (person.GoTop(); !person.Eof() && chosen.size() < 2; person.Skip()) {
    const std::string id = person.Get("personid").text();
    if (frame::TextOf(person, "wave21") != "0" || frame::TextOf(person, "panel21") != code ||
        !has(in_unit, id) || !has(at_middle, id)) {
      continue;
    }
    if (chosen.empty()) person.Replace("wave21", engine::Value::Text("1"));
    chosen.push_back(id);
  }
  other.CloseArea(person.number());
  ASSERT_EQ(chosen.size(), 2u);
  engine::WorkArea& year = other.Use((data / ("YEAR" + middle) / "dec31m.dbf").string(), {});
  for (year.GoTop(); !year.Eof(); year.Skip()) {
    if (year.Get("personid").text() == chosen[1]) year.Delete();
  }
  other.CloseArea(year.number());
}

class PanelRun : public ::testing::TestWithParam<PanelCase> {};

TEST_P(PanelRun, AnswersTheQuestionAsSqliteDoes) {
  const PanelCase& c = GetParam();
  DemoQuery x;
  x.ChoosePanel(c.panel);
  x.Choose(c.choice);
  frame::Program& p = x.p();
  ASSERT_EQ(ChosenYears(x), c.years);
  // The last panel of the part ("3" of "2+3"), which the pair's years all follow.
  const std::string part = c.panel, last = part.substr(part.find('+') + 1);
  MakePanelCases(p, (last.size() == 1 ? "0" : "") + last, c.years[1], c.years.back(), c.unit_table);
  std::vector<OutputCall> outputs;
  testing::ScriptedOutputs recorded;
  recorded.on_outputs = [&outputs](const OutputCall& o) { outputs.push_back(o); };
  submitquery(p, BuiltInGenerators(recorded));
  std::string shown;
  for (const auto& e : x.d.screen.shown()) shown += e.code + " " + e.text + e.fatal.message + "\n";
  EXPECT_TRUE(x.d.screen.MessageCodes().empty()) << shown;
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(outputs[0].cWherefrom, "sqlwritepanel");
  EXPECT_EQ(outputs[0].cCuryear, c.years.back());
  EXPECT_EQ(outputs[0].cQueryresults, "q1");
  const std::string columns = x.CloseCompleteResult();

  test::RunResult r = test::RunProgram(
      {"/usr/bin/python3", std::string(VELK_GENERATION_FIXTURES) + "/panel_check.py", c.name,
       p.cdatadir, (x.querydir / "q1.dbf").string(), columns},
      x.d.root.path());
  EXPECT_EQ(r.status, 0) << r.out << r.err << "\nlisting:\n" << x.ListingText();
}

INSTANTIATE_TEST_SUITE_P(
    DemoQueries, PanelRun,
    ::testing::Values(PanelCase{"single",
                                "2",
                                {"01",
                                 "default",
                                 {"age26", "hlth36", "sex21"},
                                 {},
                                 "age26_2001 more than 30",
                                 {{"age26_2001", "DESC"}, {"personid", "ASC"}}},
                                {"1995", "1996", "1997", "1998", "1999", "2000", "2001"},
                                "loadcntl"},
                      PanelCase{"pair",
                                "2+3",
                                {"01", "default", {"age26", "totin34"}, {}, "", {}},
                                {"1998", "1999", "2000", "2001"},
                                "loadcntl"},
                      // Panel 4 would be followed to 2007; the data ends in 2004.
                      PanelCase{"beyond",
                                "4",
                                {"02", "default", {"indus29", "jobid"}, {}, "", {}},
                                {"2001", "2002", "2003", "2004"},
                                "jobsect"}),
    [](const ::testing::TestParamInfo<PanelCase>& i) { return std::string(i.param.name); });

// A stop at the panel sample and one in a middle year's extraction leave nothing behind.
TEST(PanelRunControl, AStoppedRunLeavesNothing) {
  for (const char* held : {"person.dbf", "YEAR1997/hlthstat.dbf"}) {
    SCOPED_TRACE(held);
    DemoQuery x;
    x.ChoosePanel("2");
    x.Choose({"01", "default", {"age26", "hlth36"}, {}, "age26_2001 more than 30", {}});
    frame::Program& p = x.p();
    // Another copy of the program holds the table.
    engine::Session holder;
    holder.Use((fs::FromText(p.cdatadir) / held).string(),
               {.mode = engine::dbf::OpenMode::kExclusive});
    submitquery(p, BuiltInGenerators(testing::QuietOutputs()));
    x.ExpectStoppedClean("E00013");
  }
}

// Saved, then run from the shell as View Results and Submit run it: the result, its text data
// file and the listing beside the query, a weight column per year of the panel.
TEST(PanelRunControl, RunqueryRunsASavedPanelQuery) {
  // The query defined on the screens: the type, the unit, the panel ticked in the year grid.
  definition::testing::Query x(definition::kLongitudinalPanel, "01");
  frame::Program& p = *x.d.p;
  engine::WorkArea& panels = p.session.Area("tblPanel");
  for (panels.GoTop(); !frame::TextOf(panels, "cPanel").starts_with("2+3 ("); panels.Skip()) {
    ASSERT_FALSE(panels.Eof());
  }
  panels.Replace("lchosen", engine::Value::Logical(true));
  p.session.Select("tblPanel");
  definition::Grdyear_Click(*x.d.q);
  x.Variables({"age26"});
  const fs::Path dir = x.d.root.path() / "saved", saved = dir / "shellpanel.SQT";
  const std::string data = testing::SaveAsAndEnd(x.d, saved);
  ASSERT_EQ(x.d.screen.MessageCodes(), std::vector<std::string>{"I00001"});

  test::RunResult r =
      test::RunProgram({VELK_RUNQUERY, "--program", x.d.programdir.string(), "--data", data,
                        "--set", "writetxt=on", "--set", "keeptab=on", saved.string()},
                       x.d.root.path());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  ASSERT_TRUE(fs::FileExists(dir / "shellpanel.dbf")) << r.out;
  EXPECT_TRUE(fs::FileExists(dir / "shellpanel.DAT")) << r.out;
  EXPECT_TRUE(fs::FileExists(dir / "shellpanel.SQL")) << r.out;
  auto result = engine::dbf::Table::Open(dir / "shellpanel.dbf", engine::dbf::OpenMode::kReadOnly);
  EXPECT_GT(result->RecordCount(), 0u);
  // keys, four weights, four ages (the header keeps short unique names)
  EXPECT_EQ(result->fields().size(), 1u + 4 + 4);
}

}  // namespace
}  // namespace velk::generation
