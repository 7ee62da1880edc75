// Run control over the shipped catalogue and synthetic data, with generators written here: the
// calling order, a declined save, the three stops and their clean-up, registrations of other
// directories, refused restrictions, and the job table's link after a killed run.

#include "generation/run_control.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <stdexcept>

#include "definition/commands.h"
#include "definition/testing/demo.h"
#include "engine/fs/fs.h"
#include "frame/messages.h"
#include "frame/text.h"
#include "generation/clauses.h"
#include "generation/command_run.h"
#include "generation/literals.h"
#include "generation/table_links.h"

namespace velk::generation {
namespace {

namespace fs = engine::fs;
using definition::testing::DemoProgram;

std::string Text(const fs::Path& path) { return *frame::PathText(path); }

class RunControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d.Start();
    frame::Globals& g = p().g;
    querydir = d.root.path() / "my q's dir";
    fs::MakeDirs(querydir);
    g.gcQuerydir = Text(querydir) + "/";
    g.gcfnamewithoutpath = "myquery";
    g.gcquerytbl = g.gcQuerydir + "myquery";
    g.gcsqlfile = g.gcquerytbl + ".SQL";
    d.Tick("tblyear", "cyear", "1996", true);
  }
  frame::Program& p() { return *d.p; }
  fs::Path Temp() { return frame::ToPath(p().g.gcTempdir); }
  engine::container::Database& Queries() { return *p().session.FindDatabase("queries"); }
  std::vector<std::string> TempFiles() {
    std::vector<std::string> names;
    for (const auto& e : fs::List(Temp(), "*")) names.push_back(e.name);
    return names;
  }
  // The start of a generator call that runs: Escape armed, old tables gone, the listing made.
  void Begin() {
    p().g.gcnewquery = "yes";
    StartCommands(p());
    deleteoldtables(p());
    CreateListing(p());
  }
  // One command of the given text through the whole protocol.
  bool Run(CommandRun& run, const std::string& text, CommandKind kind = CommandKind::kMakesTable) {
    run.Begin();
    return run.Add(text) && run.Finish() && run.Execute(kind);
  }
  std::string Result() { return *QuotedPath(p().g.gcquerytbl + ".dbf"); }

  DemoProgram d;
  fs::Path querydir;
};

TEST_F(RunControlTest, YearsRunInAscendingOrderAndTheCommandsComeBack) {
  d.Tick("tblyear", "cyear", "1996", false);
  for (const char* y : {"1998", "1996", "2001"}) d.Tick("tblyear", "cyear", y, true);
  std::vector<std::string> calls;
  Generators gens{.sqlwrite = [&](frame::Program& q, const GeneratorCall& c, RunState&) {
    q.g.gcnewquery = "yes";
    calls.push_back(c.cCuryear + (c.lFirstyear ? "F" : "") + (c.lLastyear ? "L" : ""));
  }};
  submitquery(p(), gens);
  EXPECT_EQ(calls, (std::vector<std::string>{"1996F", "1998", "2001L"}));
  EXPECT_TRUE(definition::CommandEnabled(p(), "cmdviewresults"));
  EXPECT_TRUE(definition::CommandEnabled(p(), "cmdsaveasquery"));
  EXPECT_TRUE(frame::SameNoCase(p().session.Area("tblyear").order(), "cyeard"));
  EXPECT_TRUE(d.screen.MessageCodes().empty());

  // Declined at the save question: one call, no clean-up, and Save comes back.
  calls.clear();
  gens.sqlwrite = [&](frame::Program& q, const GeneratorCall& c, RunState&) {
    q.g.gcnewquery.clear();
    frame::dispmess(q, "I00008");
    calls.push_back(c.cCuryear);
  };
  submitquery(p(), gens);
  EXPECT_EQ(calls, std::vector<std::string>{"1996"});
  EXPECT_EQ(d.screen.MessageCodes(), std::vector<std::string>{"I00008"});
  EXPECT_TRUE(definition::CommandEnabled(p(), "cmdsavequery"));
}

// A run must have somewhere to hand its result: generation installed without outputs stops the
// start, and leaves Submit unset.
TEST_F(RunControlTest, InstallWithoutOutputsIsAnError) {
  EXPECT_THROW(Install(p(), nullptr), std::logic_error);
  EXPECT_FALSE(p().services.submitquery);
}

TEST_F(RunControlTest, LongitudinalQueriesGoToTheGeneratorOfTheirKind) {
  std::string called;
  Generators gens{
      .sqlwrite = [&](frame::Program&, const GeneratorCall&, RunState&) { called += "x"; },
      .sqlwritelong = [&](frame::Program&, const GeneratorCall&, RunState&) { called += "l"; },
      .sqlwritepanel = [&](frame::Program&, const GeneratorCall&, RunState&) { called += "p"; }};
  p().g.gllongitudinal = true;
  for (const char* panel : {"0", "3", "2+3"}) {
    p().g.gcPanel = panel;
    submitquery(p(), gens);
  }
  EXPECT_EQ(called, "lpp");
}

TEST_F(RunControlTest, EscapeDuringALongCommandCleansUpEverything) {
  // A table long enough for the interpreter to poll the interrupt several times.
  const fs::Path big = d.root.path() / "big rows.dbf";
  {
    auto t = engine::dbf::Table::Create(
        big, std::vector<engine::dbf::FieldSpec>{{.name = "personid", .type = 'C', .width = 8}});
    for (int i = 0; i < 30000; ++i) t->Append(std::vector<engine::Value>{engine::Value::Text("p")});
  }
  int polls = 0;
  bool second_started = false;
  Generators gens{.sqlwrite = [&](frame::Program& q, const GeneratorCall& c, RunState&) {
    Begin();
    CommandRun run(q, c.cCuryear);
    if (!OpenDataTables(q, {{DataTablePath(q, "loadcntl", "1996"), "loadcntl1996"}})) return;
    if (!Run(run,
             "SELECT personid FROM loadcntl1996 INTO TABLE " + Result() + " DATABASE queries")) {
      return;
    }
    // Built, but held back until the run publishes it: a kill here leaves no result.
    EXPECT_FALSE(Queries().IsRegistered("myquery"));
    EXPECT_FALSE(fs::FileExists(querydir / "myquery.dbf"));
    EXPECT_TRUE(q.session.IsOpen("myquery"));
    // The user presses Escape while the next command reads the long table.
    q.escape.pump = [&] {
      if (++polls == 2) q.g.glkill = true;
    };
    if (!Run(run, "SELECT personid FROM " + *QuotedPath(Text(big)) + " INTO TABLE " +
                      *QuotedPath(q.g.gcTempdir + "X1A5Z9J1"))) {
      return;
    }
    second_started = true;
  }};
  submitquery(p(), gens);
  EXPECT_EQ(polls, 2);
  EXPECT_FALSE(second_started);
  EXPECT_FALSE(Queries().IsRegistered("myquery"));
  EXPECT_FALSE(fs::FileExists(querydir / "myquery.dbf"));
  EXPECT_FALSE(fs::Exists(querydir / ".myquery.run"));  // the staged result went with the run
  EXPECT_FALSE(fs::FileExists(querydir / "myquery.SQL"));
  EXPECT_EQ(TempFiles(), std::vector<std::string>{});
  EXPECT_FALSE(p().session.IsOpen("loadcntl1996"));
  EXPECT_FALSE(p().g.glkill);
  EXPECT_FALSE(p().escape.armed);
  EXPECT_EQ(d.screen.MessageCodes(), std::vector<std::string>{"I00038"});
  bool cleanup_shown = false;
  for (const auto& s : d.screen.shown()) {
    cleanup_shown |= s.kind == frame::ScriptedScreen::Kind::kStatus &&
                     s.text.find(frame::MessageText(p(), "I00041", "E")) != std::string::npos;
  }
  EXPECT_TRUE(cleanup_shown);
  EXPECT_TRUE(definition::CommandEnabled(p(), "cmdviewresults"));
}

// The temporary directory's text ends in a separator; a table left open there by an earlier run is
// still one of its tables, closed before its files go.
TEST_F(RunControlTest, OldTablesOfTheTemporaryDirectoryAreClosedBeforeTheyAreDeleted) {
  ASSERT_EQ(p().g.gcTempdir.back(), '/');
  engine::Session& s = p().session;
  s.Select(0);
  s.CreateTableFile(Temp() / "X1OLD.dbf", {{.name = "cText", .type = 'C', .width = 10}});
  ASSERT_TRUE(s.IsOpen("X1OLD"));
  deleteoldtables(p());
  EXPECT_FALSE(s.IsOpen("X1OLD"));
  EXPECT_FALSE(fs::FileExists(Temp() / "X1OLD.dbf"));
}

TEST_F(RunControlTest, AHeldDataTableStopsTheRunAndLeavesOtherDirectoriesResultsAlone) {
  // Another directory's kept result under the query's name.
  const fs::Path other = d.root.path() / "other" / "myquery.dbf";
  fs::MakeDirs(other.parent_path());
  Queries().CreateTable("myquery", other, {{.name = "personid", .type = 'C', .width = 8}}, {});
  // The listing of the previous run of this query, which the run replaces.
  fs::Path sql = querydir / "myquery.SQL";
  std::ofstream(sql) << "old\r\n";

  engine::Session holder;  // another copy of the program holding a survey table
  holder.UseFile(fs::FromText(p().cdatadir) / "YEAR1996" / "loadcntl.dbf",
                 {.mode = engine::dbf::OpenMode::kExclusive});
  Generators gens{.sqlwrite = [&](frame::Program& q, const GeneratorCall&, RunState&) {
    Begin();
    fs::Delete(sql);
    OpenDataTables(q, {{DataTablePath(q, "loadcntl", "1996"), "loadcntl1996"}});
  }};
  submitquery(p(), gens);
  EXPECT_EQ(d.screen.MessageCodes(), (std::vector<std::string>{"E00013", "I00038"}));
  std::optional<engine::container::Registration> reg = Queries().Find("myquery");
  ASSERT_TRUE(reg);
  EXPECT_TRUE(fs::FileExists(reg->path));
  EXPECT_EQ(fs::Resolve(reg->path), fs::Resolve(other));
  EXPECT_EQ(TempFiles(), std::vector<std::string>{});
  EXPECT_FALSE(fs::FileExists(sql));
}

TEST_F(RunControlTest, ARefusedRestrictionRunsAndDeletesNothing) {
  // The previous run's result and listing.
  Queries().CreateTable("myquery", querydir / "myquery.dbf",
                        {{.name = "age26", .type = 'N', .width = 3}}, {});
  std::ofstream(querydir / "myquery.SQL") << "old\r\n";
  d.Tick("tblyear", "cyear", "1997", true);
  engine::WorkArea& w = p().session.Area("tblwhere");
  w.AppendBlank();
  w.Replace("cwhereline", engine::Value::Text("x)OR(1=1 equals 5"));
  w.Replace("nandor", engine::Value::Int(1));
  int calls = 0;
  Generators gens{.sqlwrite = [&](frame::Program& q, const GeneratorCall&, RunState& state) {
    ++calls;
    q.g.gcnewquery = "yes";
    if (!ValidateClauses(q, {{"age26", "Numeric"}})) {
      state.refused = true;
      return;
    }
    Begin();
  }};
  submitquery(p(), gens);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(d.screen.MessageCodes(), std::vector<std::string>{"E00014"});
  EXPECT_NE(d.screen.LastMessage()->text.find("row 1: x)OR(1=1 equals 5"), std::string::npos);
  EXPECT_TRUE(Queries().IsRegistered("myquery"));
  EXPECT_TRUE(fs::FileExists(querydir / "myquery.dbf"));
  EXPECT_TRUE(fs::FileExists(querydir / "myquery.SQL"));
}

// The jobsect row of the catalogue on disk: parent and the changed keys.
std::string JobRow(const fs::Path& programdir) {
  engine::Session s;
  s.set_default_dir(programdir);
  engine::WorkArea& t = s.Use("tbltable", {.mode = engine::dbf::OpenMode::kReadOnly});
  for (t.GoTop(); !t.Eof(); t.Skip()) {
    if (frame::AllTrim(t.Get("tablename").text()) != "jobsect") continue;
    return frame::AllTrim(t.Get("parent").text()) + "|" + frame::AllTrim(t.Get("Chldkey2").text()) +
           "|" + frame::AllTrim(t.Get("Parkey2").text()) + "|" +
           frame::AllTrim(t.Get("uniqueid").text());
  }
  return {};
}

TEST_F(RunControlTest, TheMainJobLinkCannotOutliveARun) {
  const std::string standard = "loadcntl|||jobid";
  ASSERT_EQ(JobRow(d.programdir), standard);
  // A run on the main job killed in its middle.
  Generators killed{.sqlwrite = [&](frame::Program& q, const GeneratorCall&, RunState&) {
    TableLinks links = ReadTableLinks(q);
    modifyrelationshiptable(links);
    std::raise(SIGKILL);
  }};
  EXPECT_EXIT(submitquery(p(), killed), ::testing::KilledBySignal(SIGKILL), "");
  EXPECT_EQ(JobRow(d.programdir), standard);

  // A catalogue row left rewritten (by a program that wrote the link to disk) is standard again
  // before a run reads it.
  {
    engine::Session s;
    s.set_default_dir(d.programdir);
    engine::WorkArea& t = s.Use("tbltable", {.mode = engine::dbf::OpenMode::kShared});
    for (t.GoTop(); !t.Eof(); t.Skip()) {
      if (frame::AllTrim(t.Get("tablename").text()) != "jobsect") continue;
      t.Replace("parent", engine::Value::Text("labrsumm"));
      t.Replace("Chldkey2", engine::Value::Text("jobid"));
      t.Replace("Parkey2", engine::Value::Text("mnjob28"));
      t.Replace("uniqueid", engine::Value::Text(""));
    }
  }
  std::string seen;
  Generators reader{.sqlwrite = [&](frame::Program& q, const GeneratorCall&, RunState&) {
    const TableLink* job = FindLink(ReadTableLinks(q), "jobsect");
    seen = job->parent + "|" + job->chldkey[1] + "|" + job->parkey[1] + "|" + job->uniqueid;
  }};
  submitquery(p(), reader);
  EXPECT_EQ(seen, standard);
  EXPECT_EQ(JobRow(d.programdir), standard);
}

}  // namespace
}  // namespace velk::generation
