// The cross-sectional generator run from submitquery over the demo data, with the screen answering
// from a script: the results compared with the same questions answered by hand in SQLite
// (testdata/cross_section_check.py, through dbfread), a declined save, and a stopped run.

#include "generation/cross_section_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "definition/commands.h"
#include "definition/testing/demo.h"
#include "engine/command/command.h"
#include "engine/container/database.h"
#include "engine/fs/fs.h"
#include "frame/enabling.h"
#include "frame/rows.h"
#include "frame/scripted_screen.h"
#include "frame/text.h"
#include "generation/run_control.h"
#include "generation/sqlwrite.h"
#include "generation/testing/demo_query.h"
#include "generation/testing/run_outputs.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace velk::generation {
namespace {

namespace fs = engine::fs;
using definition::testing::DemoProgram;

using CrossSection = testing::DemoQuery;

struct RunCase : testing::QueryChoice {
  RunCase(const char* case_name, const char* unit_code, const char* w,
          std::vector<const char*> vars, std::vector<const char*> ys, const char* r,
          std::vector<std::pair<const char*, const char*>> s)
      : QueryChoice{unit_code, w, std::move(vars), std::move(ys), r, std::move(s)},
        name(case_name) {}
  const char* name;  // the case of cross_section_check.py
};

// Shown as the case it is in test names.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class CrossSectionRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(CrossSectionRun, AnswersTheQuestionAsSqliteDoes) {
  const RunCase& c = GetParam();
  CrossSection x;
  x.Choose(c);
  frame::Program& p = x.p();
  submitquery(p, BuiltInGenerators(testing::QuietOutputs()));
  EXPECT_TRUE(x.d.screen.MessageCodes().empty());
  // With no output dispatcher the result stays open and registered under the query's name.
  ASSERT_TRUE(p.session.IsOpen("q1"));
  EXPECT_TRUE(x.Queries().IsRegistered("q1"));
  p.session.Close("q1");
  EXPECT_EQ(x.TempFiles(), std::vector<std::string>{});
  // The listing: one 254-character line per command string, each ended by CR LF.
  const fs::Path sql = x.querydir / "q1.SQL";
  ASSERT_TRUE(fs::FileExists(sql));
  EXPECT_GT(std::filesystem::file_size(sql), 0u);
  EXPECT_EQ(std::filesystem::file_size(sql) % 256, 0u);

  std::vector<std::string> args = {
      "/usr/bin/python3", std::string(VELK_GENERATION_FIXTURES) + "/cross_section_check.py", c.name,
      p.cdatadir, (x.querydir / "q1.dbf").string()};
  // The years as run control calls them: ascending.
  std::vector<std::string> years(c.years.begin(), c.years.end());
  std::sort(years.begin(), years.end());
  args.insert(args.end(), years.begin(), years.end());
  test::RunResult r = test::RunProgram(args, x.d.root.path());
  std::ifstream listing(sql, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(listing)), std::istreambuf_iterator<char>());
  EXPECT_EQ(r.status, 0) << r.out << r.err << "\nlisting:\n" << text;
  // Each query takes its variables in one group: every chosen variable carries its mark.
  p.session.Area("tblvarbi").SetFilter("");
  for (const char* v : c.variables) {
    ASSERT_TRUE(x.d.GoTo("tblvarbi", "v_name", v)) << v;
    EXPECT_EQ(frame::IntOf(p.session.Area("tblvarbi"), "nsqlno"), 1) << v;
  }
}

INSTANTIATE_TEST_SUITE_P(DemoQueries, CrossSectionRun,
                         ::testing::Values(RunCase{"person",
                                                   "01",
                                                   "icswt26",
                                                   {"age26", "sex26", "totin34", "hlth36", "sex21"},
                                                   {"1996"},
                                                   "age26 more than 30",
                                                   {{"totin34", "DESC"}, {"personid", "ASC"}}},
                                           RunCase{"household",
                                                   "11",
                                                   "ihhwt26",
                                                   {"region26", "hhsiz25"},
                                                   {"1997", "1995", "1996"},
                                                   "",
                                                   {}},
                                           RunCase{"main_job",
                                                   "01",
                                                   "default",
                                                   {"lfsta28", "indus29", "hrwge29"},
                                                   {"1996", "1997"},
                                                   "",
                                                   {}}),
                         [](const ::testing::TestParamInfo<RunCase>& i) {
                           return std::string(i.param.name);
                         });

// A restriction on a date variable's not-applicable code, which the Query Wizard offers, runs and
// selects the rows that hold it: those of the run without the restriction that hold the code.
TEST(CrossSectionRunControl, ARestrictionOnTheNotApplicableDateSelectsTheRowsThatHoldIt) {
  auto ends = [](const char* restriction) {
    CrossSection x;
    x.Choose({"02", "default", {"jbend29"}, {"1996"}, restriction, {}});
    submitquery(x.p(), BuiltInGenerators(testing::QuietOutputs()));
    EXPECT_TRUE(x.d.screen.MessageCodes().empty()) << restriction;
    std::multiset<std::string> out;
    engine::WorkArea& q = x.p().session.Area("q1");
    for (q.GoTop(); !q.Eof(); q.Skip()) {
      out.insert(frame::TextOf(q, "personid") + "/" + frame::TextOf(q, "jobid") + "/" +
                 frame::TextOf(q, "jbend29"));
    }
    x.CloseCompleteResult();
    return out;
  };
  const std::multiset<std::string> all = ends(""), open = ends("jbend29 equals 99999999");
  std::multiset<std::string> want;
  for (const std::string& row : all) {
    if (row.ends_with("/99999999")) want.insert(row);
  }
  EXPECT_FALSE(want.empty());
  EXPECT_LT(want.size(), all.size());
  EXPECT_EQ(open, want);
}

// A certificate variable in a person query (as a saved file or a screen listing another unit's
// variables can leave it) would repeat persons once per certificate: the run names it and runs
// nothing, by years and by panel as well.
TEST(CrossSectionRunControl, AVariableTheUnitDoesNotOfferStopsTheRunBeforeAnyCommand) {
  for (const char* type : {"cross", "years", "panel"}) {
    CrossSection x;
    frame::Program& p = x.p();
    p.g.gllongitudinal = std::string(type) != "cross";
    p.g.gcPanel = std::string(type) == "panel" ? "1" : "0";
    x.Choose({"01", "default", {"age26", "cttyp42"}, {"1996", "1997"}, "", {}});
    std::ofstream(x.querydir / "q1.SQL") << "the listing of an earlier run";
    submitquery(p, BuiltInGenerators(testing::QuietOutputs()));
    EXPECT_EQ(x.d.screen.MessageCodes(), (std::vector<std::string>{"E00020"})) << type;
    EXPECT_EQ(x.d.screen.LastMessage()->text.substr(x.d.screen.LastMessage()->text.size() - 7),
              "cttyp42")
        << type;
    EXPECT_FALSE(fs::FileExists(x.querydir / "q1.dbf")) << type;
    EXPECT_TRUE(fs::FileExists(x.querydir / "q1.SQL")) << type;
    EXPECT_FALSE(p.session.IsOpen("q1")) << type;
  }
}

TEST(CrossSectionRunControl, ADeclinedSaveRunsNothing) {
  CrossSection x;
  x.Choose({"01", "icswt26", {"age26"}, {"1996", "1997"}, "", {}});
  frame::Program& p = x.p();
  frame::enabletoolbutton(p, "cmdsavequery");  // unsaved changes
  x.d.screen.Answer(frame::kAnswerYes);
  x.d.screen.ChooseFile(std::nullopt);  // the Save As dialog cancelled
  submitquery(p, BuiltInGenerators(testing::QuietOutputs()));
  EXPECT_EQ(x.d.screen.FileDialogs().size(), 1u);
  EXPECT_EQ(x.d.screen.MessageCodes(), (std::vector<std::string>{"Q00003", "I00008"}));
  EXPECT_FALSE(fs::FileExists(x.querydir / "q1.dbf"));
  EXPECT_FALSE(fs::FileExists(x.querydir / "q1.SQL"));
  EXPECT_TRUE(definition::CommandEnabled(p, "cmdsavequery"));
}

TEST(CrossSectionRunControl, AStoppedSecondYearLeavesNothing) {
  CrossSection x;
  x.Choose({"01", "icswt26", {"age26", "totin34"}, {"1996", "1997"}, "", {}});
  frame::Program& p = x.p();
  // Another copy of the program holds a table of the second year.
  engine::Session holder;
  holder.Use((fs::FromText(p.cdatadir) / "YEAR1997" / "incsumm.dbf").string(),
             {.mode = engine::dbf::OpenMode::kExclusive});
  submitquery(p, BuiltInGenerators(testing::QuietOutputs()));
  EXPECT_EQ(x.d.screen.MessageCodes(), (std::vector<std::string>{"E00013", "I00038"}));
  EXPECT_FALSE(x.Queries().IsRegistered("q1"));
  EXPECT_FALSE(fs::FileExists(x.querydir / "q1.dbf"));
  EXPECT_FALSE(fs::FileExists(x.querydir / "q1.SQL"));
  EXPECT_EQ(x.TempFiles(), std::vector<std::string>{});
  EXPECT_FALSE(p.session.IsOpen("q1"));
  EXPECT_FALSE(p.g.glkill);
}

// A result of several years stands under the query's name, registered, only once every year is in:
// between two years a killed process would leave neither the file nor its registration.
TEST(CrossSectionRunControl, AResultAppearsRegisteredOnlyWhenEveryYearIsIn) {
  CrossSection x;
  x.Choose({"01", "icswt26", {"age26"}, {"1996", "1997", "1998"}, "", {}});
  frame::Program& p = x.p();
  const fs::Path dbc = x.Queries().path();
  int calls = 0;
  Generators generators = BuiltInGenerators(testing::QuietOutputs());
  generators.sqlwrite = [&](frame::Program& q, const GeneratorCall& call, RunState& state) {
    if (calls++ > 0) {
      EXPECT_FALSE(fs::FileExists(x.querydir / "q1.dbf")) << call.cCuryear;
      EXPECT_FALSE(engine::container::Database::Open(dbc)->IsRegistered("q1")) << call.cCuryear;
    }
    sqlwrite(q, call, state, testing::QuietOutputs());
  };
  submitquery(p, generators);
  EXPECT_EQ(calls, 3);
  EXPECT_TRUE(x.d.screen.MessageCodes().empty());
  EXPECT_TRUE(engine::container::Database::Open(dbc)->IsRegistered("q1"));
  ASSERT_TRUE(p.session.IsOpen("q1"));
  EXPECT_GT(p.session.Area("q1").RecCount(), 0u);
  EXPECT_FALSE(std::filesystem::exists(x.querydir / ".q1.run"));
}

// The listing is written last: when it cannot be (here a directory stands under its name), the
// failure names the file and the result the run produced stays, registered.
TEST(CrossSectionRunControl, AListingThatCannotBeWrittenKeepsTheResult) {
  CrossSection x;
  x.Choose({"01", "icswt26", {"age26"}, {"1996", "1997"}, "", {}});
  frame::Program& p = x.p();
  std::filesystem::create_directory(x.querydir / "q1.SQL");
  submitquery(p, BuiltInGenerators(testing::QuietOutputs()));
  const std::vector<std::string> codes = x.d.screen.MessageCodes();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "I00038"), 0);
  std::string reported;
  for (const auto& s : x.d.screen.shown()) {
    if (s.kind == frame::ScriptedScreen::Kind::kFatal) reported += s.fatal.message;
  }
  EXPECT_NE(reported.find("q1.SQL"), std::string::npos) << reported;
  EXPECT_TRUE(x.Queries().IsRegistered("q1"));
  EXPECT_TRUE(fs::FileExists(x.querydir / "q1.dbf"));
  for (const auto& e : std::filesystem::directory_iterator(x.querydir)) {
    EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
  }
}

// The group marks: groups numbered from 1 in display order, a variable whose table found no room
// in the first group marked 2, every other row 0 (also one a former run left marked), tblvarbi's
// filter and record as before.
TEST(CrossSectionRunControl, GroupMarksNumberTheGroupsFromOne) {
  CrossSection x;
  frame::Program& p = x.p();
  // One variable of each table: loadcntl and dec31m are fixed, eight more fill the first group.
  const std::vector<std::pair<const char*, const char*>> chosen = {
      {"age26", "dec31m"},     {"sex21", "person"},     {"totin34", "incsumm"},
      {"taxbl35", "taxsumm"},  {"hlth36", "hlthstat"},  {"moved37", "mobility"},
      {"hlev38", "educatn"},   {"relcd27", "dec31rel"}, {"mths32", "compsatn"},
      {"jlwks31", "joblsect"}, {"natax35", "taxsumm"}};
  p.session.Area("tblvarbi").SetFilter("");
  CrossSectionQuery q{.control = "loadcntl"};
  for (const auto& [name, table] : chosen) {
    ChosenVariable v;
    v.name = name;
    v.table = table;
    q.variables.push_back(v);
    x.d.Tick("tblvarbi", "v_name", name, true);
  }
  engine::WorkArea& vars = p.session.Area("tblvarbi");
  ASSERT_TRUE(x.d.GoTo("tblvarbi", "v_name", "wave21"));
  vars.Replace("nsqlno", engine::Value::Int(7));
  vars.SetFilter("lchosen");
  vars.GoTop();
  const uint32_t record = vars.Recno();

  WriteGroupMarks(p, q);

  EXPECT_EQ(vars.filter(), "lchosen");
  EXPECT_EQ(vars.Recno(), record);
  vars.SetFilter("");
  std::map<std::string, int> marks;
  for (vars.GoTop(); !vars.Eof(); vars.Skip()) {
    if (const int mark = frame::IntOf(vars, "nsqlno"); mark != 0) {
      marks[frame::TextOf(vars, "v_name")] = mark;
    }
  }
  std::map<std::string, int> expected;
  for (const auto& [name, table] : chosen)
    expected[name] = std::string_view(name) == "jlwks31" ? 2 : 1;
  EXPECT_EQ(marks, expected);
}

// The end of each call: on the last the browse, then the screen the run came from (which skips its
// set-up), the outputs; on every call the status bar cleared, then that screen shown again.
TEST(CrossSectionRunControl, EachCallEndsOnTheScreenItCameFrom) {
  CrossSection x;
  x.Choose({"01", "icswt26", {"age26"}, {"1996", "1997"}, "", {}});
  frame::Program& p = x.p();
  p.g.gcwherefrom = "FrmVariables";
  std::vector<std::string> events;
  auto clears = [&] {
    return std::count_if(x.d.screen.shown().begin(), x.d.screen.shown().end(), [](const auto& s) {
      return s.kind == frame::ScriptedScreen::Kind::kClearStatusBar;
    });
  };
  testing::ScriptedOutputs outputs;
  outputs.on_browse = [&] { events.push_back("browse"); };
  outputs.on_outputs = [&](const OutputCall& call) {
    events.push_back("outputs " + call.cCuryear);
  };
  p.services.show_wherefrom = [&] {
    events.push_back("show " + std::to_string(p.g.glQueryrun) + " " + std::to_string(clears()));
    p.g.glQueryrun = false;
  };
  submitquery(p, BuiltInGenerators(outputs));
  EXPECT_TRUE(x.d.screen.MessageCodes().empty());
  EXPECT_EQ(events, (std::vector<std::string>{"outputs 1996", "show 1 1", "browse", "show 1 1",
                                              "outputs 1997", "show 1 2"}));
}

// A SELECT's new target is held exclusively for the steps that change it record by record, in the
// same work area, current as it was; a table another opener also holds stays shared.
TEST(CrossSectionRunControl, ATemporaryTableIsHeldExclusivelyWhenNobodyElseHoldsIt) {
  ::velk::test::TempDir dir;
  engine::Session s;
  s.set_default_dir(dir.path());
  engine::command::Execute(s, "CREATE TABLE t FREE (a N(3))");
  s.Area("t").Append({engine::Value::Int(7)});
  s.Close("t");
  const engine::fs::Path path = dir.path() / "t.dbf";
  auto shared = [](const char* alias) {
    return engine::OpenOptions{.mode = engine::dbf::OpenMode::kShared, .alias = alias};
  };
  const int number = s.UseFile(path, shared("t")).number();
  engine::WorkArea& held = HoldExclusively(s, "t");
  EXPECT_EQ(held.table().mode(), engine::dbf::OpenMode::kExclusive);
  EXPECT_EQ(held.number(), number);
  EXPECT_EQ(s.current_number(), number);
  EXPECT_EQ(held.Get("a"), engine::Value::Int(7));
  s.Close("t");
  s.UseFile(path, shared("t"));
  s.UseFile(path, shared("t2"));
  EXPECT_EQ(HoldExclusively(s, "t").table().mode(), engine::dbf::OpenMode::kShared);
  EXPECT_TRUE(s.IsOpen("t2"));
}

}  // namespace
}  // namespace velk::generation
