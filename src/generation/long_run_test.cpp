// The longitudinal generator by years run from submitquery over the demo data, with the screen
// answering from a script: the results compared with the same questions answered by hand in
// SQLite (testdata/long_check.py, through dbfread), a command too long for the command strings,
// and a stopped run.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "definition/selection_rules.h"
#include "engine/container/database.h"
#include "frame/rows.h"
#include "generation/run_control.h"
#include "generation/testing/demo_query.h"
#include "generation/testing/run_outputs.h"
#include "testing/run_program.h"

namespace velk::generation {
namespace {

using testing::DemoQuery;
using testing::QueryChoice;
namespace fs = engine::fs;

struct LongCase {
  const char* name;  // the case of long_check.py
  QueryChoice choice;
};

// Shown as the case it is in test names.
void PrintTo(const LongCase& c, std::ostream* os) { *os << c.name; }

DemoQuery& Longitudinal(DemoQuery& x) {
  x.p().g.gllongitudinal = true;
  x.p().g.gcPanel = "0";
  return x;
}

// Takes a person of the latest year's sample who was there in the first year out of a middle year:
// the middle year's records of the person marked deleted, as if the person had not been met.
void RemoveFromMiddleYear(frame::Program& p, const char* first, const char* middle,
                          const char* latest) {
  engine::Session other;
  auto ids = [&](const char* year) {
    engine::WorkArea& a = other.Use(
        (fs::FromText(p.cdatadir) / (std::string("YEAR") + year) / "dec31m.dbf").string(), {});
    std::vector<std::string> out;
    for (a.GoTop(); !a.Eof(); a.Skip()) {
      engine::Value w = a.Get("icswt26");
      if (w.is_number() && !w.number().IsZero()) out.push_back(a.Get("personid").text());
    }
    other.CloseArea(a.number());
    return out;
  };
  const std::vector<std::string> then = ids(first), now = ids(latest);
  std::string person;
  for (const std::string& id : now) {
    if (std::find(then.begin(), then.end(), id) != then.end()) person = id;
  }
  ASSERT_FALSE(person.empty());
  for (const char* table : {"loadcntl.dbf", "dec31m.dbf", "hlthstat.dbf"}) {
    engine::WorkArea& a =
        other.Use((fs::FromText(p.cdatadir) / (std::string("YEAR") + middle) / table).string(), {});
    for (a.GoTop(); !a.Eof(); a.Skip()) {
      if (a.Get("personid").text() == person) a.Delete();
    }
    other.CloseArea(a.number());
  }
}

class LongRun : public ::testing::TestWithParam<LongCase> {};

TEST_P(LongRun, AnswersTheQuestionAsSqliteDoes) {
  const LongCase& c = GetParam();
  DemoQuery x;
  Longitudinal(x).Choose(c.choice);
  frame::Program& p = x.p();
  if (std::string(c.name) == "late") RemoveFromMiddleYear(p, "1995", "1996", "1998");
  p.session.Select("tbltheme");
  const int caller = p.session.current_number();
  submitquery(p, BuiltInGenerators(testing::QuietOutputs()));
  EXPECT_TRUE(x.d.screen.MessageCodes().empty());
  // The table current before the run is current after it.
  EXPECT_EQ(p.session.current_number(), caller);
  const std::string columns = x.CloseCompleteResult();
  const fs::Path sql = x.querydir / "q1.SQL";
  ASSERT_TRUE(fs::FileExists(sql));
  EXPECT_EQ(std::filesystem::file_size(sql) % 256, 0u);

  std::vector<std::string> args = {"/usr/bin/python3",
                                   std::string(VELK_GENERATION_FIXTURES) + "/long_check.py",
                                   c.name,
                                   p.cdatadir,
                                   (x.querydir / "q1.dbf").string(),
                                   columns};
  args.insert(args.end(), c.choice.years.begin(), c.choice.years.end());
  test::RunResult r = test::RunProgram(args, x.d.root.path());
  EXPECT_EQ(r.status, 0) << r.out << r.err << "\nlisting:\n" << x.ListingText();
}

INSTANTIATE_TEST_SUITE_P(
    DemoQueries, LongRun,
    ::testing::Values(
        LongCase{"person",
                 {"01",
                  "ilgwt26",
                  {"age26", "totin34", "hlth36", "sex21"},
                  {"1996", "1997", "1998"},
                  "age26_1998 more than 30",
                  {{"age26_1998", "DESC"}, {"personid", "ASC"}}}},
        LongCase{
            "reference_year",
            {"01", "icswt26", {"year99", "resp99", "age26"}, {"1996", "1997", "1998"}, "", {}}},
        LongCase{"late",
                 {"01", "icswt26", {"age26", "hlth36"}, {"1995", "1996", "1997", "1998"}, "", {}}},
        LongCase{
            "main_job",
            {"01", "default", {"lfsta28", "indus29", "hrwge29"}, {"1996", "1997", "1998"}, "", {}}},
        LongCase{"jobs",
                 {"02", "default", {"indus29", "jobid"}, {"1996", "1997", "1998"}, "", {}}}),
    [](const ::testing::TestParamInfo<LongCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace velk::generation

namespace velk::generation {
namespace {

TEST(LongRunControl, AStoppedRunLeavesNothing) {
  DemoQuery x;
  Longitudinal(x).Choose({"01",
                          "ilgwt26",
                          {"age26", "hlth36"},
                          {"1996", "1997", "1998"},
                          "age26_1998 more than 30",
                          {}});
  frame::Program& p = x.p();
  // Another copy of the program holds a table of a middle year.
  engine::Session holder;
  holder.Use((fs::FromText(p.cdatadir) / "YEAR1997" / "hlthstat.dbf").string(),
             {.mode = engine::dbf::OpenMode::kExclusive});
  submitquery(p, BuiltInGenerators(testing::QuietOutputs()));
  x.ExpectStoppedClean("E00013");
}

TEST(LongRunControl, ACommandTooLongIsRefusedBeforeAnythingIsTouched) {
  DemoQuery x;
  Longitudinal(x).Choose({"01", "ilgwt26", {}, {}, "", {}});
  frame::Program& p = x.p();
  // Every variable over every year: far more than the 32 command strings hold.
  engine::WorkArea& vars = p.session.Area("tblvarbi");
  vars.SetFilter("");
  for (vars.GoTop(); !vars.Eof(); vars.Skip())
    vars.Replace("lchosen", engine::Value::Logical(true));
  // ... that the person unit offers.
  for (const std::string& name : definition::ChosenVariablesNotOffered(p)) {
    x.d.Tick("tblvarbi", "v_name", name, false);
  }
  vars.SetFilter("");
  engine::WorkArea& years = p.session.Area("tblyear");
  years.SetFilter("");
  for (years.GoTop(); !years.Eof(); years.Skip()) {
    if (frame::TextOf(years, "cyear") >= "1992") {
      years.Replace("lchosen", engine::Value::Logical(true));
    }
  }
  std::ofstream(x.querydir / "q1.SQL") << "the listing of an earlier run";
  submitquery(p, BuiltInGenerators(testing::QuietOutputs()));
  EXPECT_EQ(x.d.screen.MessageCodes(), (std::vector<std::string>{"E00004"}));
  EXPECT_TRUE(fs::FileExists(x.querydir / "q1.SQL"));
  EXPECT_FALSE(fs::FileExists(x.querydir / "q1.dbf"));
  EXPECT_FALSE(x.Queries().IsRegistered("q1"));
}

}  // namespace
}  // namespace velk::generation
