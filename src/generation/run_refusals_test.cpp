// What stops a run before its commands, and what a run says of a damaged survey table: a weight
// that is no survey weight, a name of the earlier rules, a directory of the run's own Save As that
// no command can name, and the default weight in a parameter file that cannot hold null.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/dbf/table.h"
#include "engine/fs/fs.h"
#include "frame/enabling.h"
#include "frame/rows.h"
#include "frame/text.h"
#include "generation/generator_shell.h"
#include "generation/run_control.h"
#include "generation/testing/demo_query.h"
#include "generation/testing/run_outputs.h"

namespace velk::generation {
namespace {

namespace fs = engine::fs;
using Codes = std::vector<std::string>;
using Query = testing::DemoQuery;

// The names are q1's, so a test that renames the query must look for its own files besides.
// Message codes are left to each test, since the refusals differ; a fatal error fails here
// whatever its text.
void ExpectNothingRan(Query& x) {
  EXPECT_FALSE(fs::FileExists(x.querydir / "q1.dbf"));
  EXPECT_FALSE(fs::FileExists(x.querydir / "q1.SQL"));
  EXPECT_EQ(x.TempFiles(), std::vector<std::string>{});
  for (const auto& shown : x.d.screen.shown()) {
    EXPECT_NE(shown.kind, frame::ScriptedScreen::Kind::kFatal) << shown.fatal.message;
  }
}

TEST(RunRefusals, AWeightThatIsNoSurveyWeightBuildsNoCommand) {
  Query x;
  // The second value is the weight: age26, chosen as a variable in other tests, stands here where
  // a weight belongs.
  x.Choose({"01", "age26", {"sex26"}, {"1996"}, "", {}});
  submitquery(x.p(), BuiltInGenerators(testing::QuietOutputs()));
  // An assertion rather than an expectation, because front() on an empty list is undefined.
  ASSERT_FALSE(x.d.screen.MessageCodes().empty());
  EXPECT_EQ(x.d.screen.MessageCodes().front(), "E00121");
  EXPECT_NE(x.d.screen.LastMessage()->text.find("age26"), std::string::npos);
  ExpectNothingRan(x);
}

TEST(RunRefusals, ANameOfTheEarlierRulesIsToldBeforeAnyCommand) {
  Query x;
  x.Choose({"01", "default", {"age26"}, {"1996"}, "", {}});
  frame::Globals& g = x.p().g;
  // The three globals must agree, as the run takes the name, the table's path and the listing's
  // path from separate fields. They are set after Choose, so that the rest of the query stays
  // valid and the apostrophe alone is at issue.
  g.gcfnamewithoutpath = "c's1";
  g.gcquerytbl = g.gcQuerydir + "c's1";
  g.gcsqlfile = g.gcquerytbl + ".SQL";
  submitquery(x.p(), BuiltInGenerators(testing::QuietOutputs()));
  EXPECT_EQ(x.d.screen.MessageCodes(), Codes{"I00074"});
  // ExpectNothingRan looks only for q1, so the listing under the new name is checked here.
  EXPECT_FALSE(fs::FileExists(x.querydir / "c's1.SQL"));
  ExpectNothingRan(x);
}

TEST(RunRefusals, ADirectoryOfTheRunsOwnSaveAsIsCheckedBeforeAnyCommand) {
  Query x;
  x.Choose({"01", "default", {"age26"}, {"1996"}, "", {}});
  frame::Program& p = x.p();
  frame::enabletoolbutton(p, "cmdsavequery");  // unsaved changes
  // The name holds an apostrophe, double quotes and square brackets together, so none of these can
  // delimit it in a command.
  const fs::Path unquotable = x.d.root.path() / "it's \"q\" [1]";
  fs::MakeDirs(unquotable);
  // Both answers are queued before the run, which asks to save and then asks for the file while
  // submitquery is working.
  x.d.screen.Answer(frame::kAnswerYes);
  x.d.screen.ChooseFile(*frame::PathText(unquotable / "q1.SQT"));
  submitquery(p, BuiltInGenerators(testing::QuietOutputs()));
  // Saved there (I00001), then refused before any command.
  EXPECT_EQ(x.d.screen.MessageCodes(), (Codes{"Q00003", "I00001", "E00015"}));
  EXPECT_TRUE(fs::FileExists(unquotable / "q1.SQT"));
  EXPECT_FALSE(fs::FileExists(unquotable / "q1.SQL"));
  ExpectNothingRan(x);
}

TEST(RunRefusals, ADamagedSurveyTableIsNamedWithItsDamage) {
  Query x;
  x.Choose({"01", "icswt26", {"age26", "totin34"}, {"1996"}, "", {}});
  frame::Program& p = x.p();
  const fs::Path table = fs::Resolve(fs::FromText(p.cdatadir) / "YEAR1996" / "incsumm.dbf");
  // The demo data are shared by the tests of this process: the table's bytes come back after.
  struct Restore {
    fs::Path path;
    std::string bytes;
    // The destructor puts the bytes back however the test is left. They are read in the
    // initializer, before the table is overwritten, and binary mode keeps them unchanged.
    ~Restore() { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; }
  } restore{table, [&] {
              std::ifstream in(table, std::ios::binary);
              return std::string(std::istreambuf_iterator<char>(in), {});
            }()};
  // The temporary stream closes at the end of this statement, so the damage is on disk before the
  // run opens the table.
  std::ofstream(table, std::ios::binary | std::ios::trunc) << "not a table at all";
  submitquery(p, BuiltInGenerators(testing::QuietOutputs()));
  const Codes codes = x.d.screen.MessageCodes();
  // Other messages may appear, so single codes are looked for instead of comparing the whole list.
  EXPECT_EQ(std::find(codes.begin(), codes.end(), "I00031"), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), "I00038"), codes.end());
  bool named = false;
  for (const auto& shown : x.d.screen.shown()) {
    named = named || (shown.kind == frame::ScriptedScreen::Kind::kFatal &&
                      shown.fatal.message.find("incsumm") != std::string::npos);
  }
  EXPECT_TRUE(named);
  EXPECT_FALSE(fs::FileExists(x.querydir / "q1.dbf"));
}

TEST(RunRefusals, TheDefaultWeightIsABlankWhereTheFieldCannotHoldNull) {
  Query x;
  frame::Program& p = x.p();
  const fs::Path spt = x.querydir / "q1.SPT";
  {
    const engine::dbf::FieldSpec fields[] = {{.name = "cunitanaly", .type = 'C', .width = 2},
                                             {.name = "llong", .type = 'L'},
                                             {.name = "cWeight", .type = 'C', .width = 8}};
    engine::dbf::CreateOptions plain;
    plain.version = 0x03;
    auto t = engine::dbf::Table::Create(spt, fields, plain);
    // The row starts with a real weight, so a blank found at the end shows that RecordParameters
    // overwrote it.
    const engine::Value row[] = {engine::Value::Text("01"), engine::Value::Logical(false),
                                 engine::Value::Text("icswt26")};
    t->Append(row);
  }
  p.g.gcparmtbl = p.g.gcquerytbl + ".SPT";
  p.g.gcWeight = "default";
  RecordParameters(p, std::nullopt);
  auto t = engine::dbf::Table::Open(spt, engine::dbf::OpenMode::kReadOnly);
  // The field is eight characters wide; trimming makes a field of spaces equal to the empty text.
  EXPECT_EQ(frame::AllTrim(frame::TextOf(t->Get(1, t->FieldIndex("cWeight")))), "");
}

}  // namespace
}  // namespace velk::generation
