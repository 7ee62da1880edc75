// The Browse command on the demo program with the scripted screen: the dialog's refusals in the
// order a user meets them, a registered table opened read-only for the browse window, a cancelled
// dialog, and a table another program holds; the commands, the current table and database after.

#include <gtest/gtest.h>

#include <fstream>

#include "definition/commands.h"
#include "definition/testing/demo.h"
#include "engine/container/database.h"
#include "engine/error.h"
#include "engine/fs/fs.h"
#include "frame/enabling.h"
#include "frame/text.h"
#include "output/browse.h"

namespace velk::output {
namespace {

namespace fs = engine::fs;
using definition::CommandEnabled;

constexpr const char* kTakenAway[] = {
    "mnuquery",    "mnuview",    "cmdquitsys",    "cmdnewquery", "cmdopenquery",
    "cmdrestrict", "cmdorderby", "cmdfind",       "cmdpreview",  "cmdviewresults",
    "cmddatadir",  "cmdbrowse",  "cmdchooselang", "cmdhelp",     "mnuhelp"};

class BrowseCommand : public ::testing::Test {
 protected:
  explicit BrowseCommand(std::string language = "E")
      : d(definition::testing::DemoOptions{.language = std::move(language)}) {
    d.Start();
    frame::Program& p = *d.p;
    // A query with variables chosen: Restrict and Order are available before the command.
    frame::enabletoolbutton(p, "cmdrestrict");
    frame::enabletoolbutton(p, "cmdorderby");
    p.session.Select("tblyear");
    p.session.SetDatabase("systemdb");
    p.services.frmbrowse = [this] { OnBrowse(); };
  }

  // A result table of two rows registered in queries, in `dir`, closed.
  fs::Path Register(const fs::Path& dir, const std::string& file) {
    fs::MakeDirs(dir);
    const fs::Path path = dir / file;
    engine::WorkArea& a =
        d.p->session.CreateTableFile(path, {{.name = "personid", .type = 'C', .width = 8}}, {},
                                     d.p->session.FindDatabase("queries"));
    a.Append({engine::Value::Text("10000001")});
    a.Append({engine::Value::Text("10000002")});
    d.p->session.Close(a.alias());
    d.p->session.Select("tblyear");
    return path;
  }
  std::string Text(const fs::Path& path) { return *frame::PathText(path); }

  // What the browse window meets when it is shown.
  struct Seen {
    std::string table;
    bool open = false, current = false, editable = true, write_refused = false,
         commands_away = true;
    uint32_t rows = 0;
  };
  void OnBrowse() {
    frame::Program& p = *d.p;
    Seen s{.table = p.g.gcbrowsetable};
    engine::WorkArea* a = p.session.Find(BrowseAlias(p));
    s.open = a != nullptr;
    s.current = a != nullptr && p.session.current() == a;
    s.editable = BrowseEditable(p);
    if (a != nullptr) {
      s.rows = a->RecCount();
      a->GoTop();
      try {
        a->Replace("personid", engine::Value::Text("changed"));
      } catch (const engine::Error&) {
        s.write_refused = true;
      }
    }
    for (const char* key : kTakenAway) s.commands_away = s.commands_away && !CommandEnabled(p, key);
    seen.push_back(s);
  }

  // Everything but Restrict and Order is back; the current table and database are as before.
  void ExpectGivenBack() {
    frame::Program& p = *d.p;
    for (const char* key : kTakenAway) {
      const bool away =
          std::string_view(key) == "cmdrestrict" || std::string_view(key) == "cmdorderby";
      EXPECT_EQ(CommandEnabled(p, key), !away) << key;
    }
    ASSERT_NE(p.session.current(), nullptr);
    EXPECT_EQ(p.session.current()->alias(), "tblyear");
    EXPECT_EQ(p.session.database()->name(), "systemdb");
    EXPECT_EQ(p.session.default_dir(), p.systemdir());
  }

  definition::testing::DemoProgram d;
  std::vector<Seen> seen;
};

TEST_F(BrowseCommand, RefusesUntilARegisteredTableOpensReadOnly) {
  frame::Program& p = *d.p;
  const fs::Path root = d.root.path();
  // A table copied from elsewhere: a table, but no result of this program.
  const fs::Path copy = root / "elsewhere" / "copied.dbf";
  fs::MakeDirs(copy.parent_path());
  engine::dbf::Table::Create(
      copy, std::vector<engine::dbf::FieldSpec>{{.name = "a", .type = 'C', .width = 1}});
  // A registered name whose file is no table.
  const fs::Path damaged = Register(root / "runs", "damaged.dbf");
  std::ofstream(damaged, std::ios::binary | std::ios::trunc) << "no table";
  // The result, of the older extension, in a directory whose name holds a period.
  const fs::Path result = Register(root / "my.results", "r1.sqr");

  for (const fs::Path& picked : {root / "nothing.dbf", copy, damaged, result}) {
    d.screen.ChooseFile(Text(picked));
  }
  cmdbrowse_Click(p);

  EXPECT_EQ(d.screen.MessageCodes(), (std::vector<std::string>{"I00033", "I00035", "I00031"}));
  EXPECT_TRUE(d.screen.ScriptDone());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].table, "r1");
  EXPECT_TRUE(seen[0].open);
  EXPECT_TRUE(seen[0].current);
  EXPECT_FALSE(seen[0].editable);
  EXPECT_TRUE(seen[0].write_refused);
  EXPECT_TRUE(seen[0].commands_away);
  EXPECT_EQ(seen[0].rows, 2u);
  for (const frame::FileDialog& asked : d.screen.FileDialogs()) {
    EXPECT_EQ(asked.prompt, "Select table");
    EXPECT_EQ(asked.start_dir, p.g.gcQuerydir);
    EXPECT_EQ(asked.types, (std::vector<std::string>{"dbf", "sqr"}));
    EXPECT_TRUE(asked.must_exist);
    EXPECT_FALSE(asked.save);
  }
  // The table is closed again and unchanged.
  EXPECT_FALSE(p.session.IsOpen("r1"));
  engine::WorkArea& again = p.session.UseFile(result, {.alias = "again", .select = false});
  again.GoTop();
  EXPECT_EQ(frame::RTrim(again.Get("personid").text()), "10000001");
  p.session.Close("again");
  EXPECT_EQ(p.g.gnerror, 0);
  ExpectGivenBack();
}

class FrenchBrowseCommand : public BrowseCommand {
 protected:
  FrenchBrowseCommand() : BrowseCommand("F") {}
};

TEST_F(FrenchBrowseCommand, CancelledAtOnceOpensNothing) {
  frame::Program& p = *d.p;
  p.g.gclanguage = "E";
  d.screen.ChooseFile(std::nullopt);
  cmdbrowse_Click(p);
  EXPECT_TRUE(d.screen.MessageCodes().empty());
  EXPECT_TRUE(seen.empty());
  ASSERT_EQ(d.screen.FileDialogs().size(), 1u);
  EXPECT_EQ(d.screen.FileDialogs()[0].prompt, "Choissez un tableau");
  EXPECT_EQ(p.g.gclanguage, "F");
  EXPECT_EQ(frame::RTrim(p.g.gcbrowsetable), "");
  ExpectGivenBack();
}

TEST_F(BrowseCommand, ATableAnotherProgramHoldsIsReportedAndAnotherMayBePicked) {
  frame::Program& p = *d.p;
  const fs::Path held = Register(d.root.path() / "runs", "held.dbf");
  const fs::Path free_one = Register(d.root.path() / "runs", "free.dbf");
  engine::Session holder;
  holder.UseFile(held, {.mode = engine::dbf::OpenMode::kExclusive});
  p.g.gcDataTable = "before";

  d.screen.ChooseFile(Text(held));
  d.screen.ChooseFile(Text(free_one));
  cmdbrowse_Click(p);

  std::vector<frame::FatalError> fatal;
  for (const auto& shown : d.screen.shown()) {
    if (shown.kind == frame::ScriptedScreen::Kind::kFatal) fatal.push_back(shown.fatal);
  }
  ASSERT_EQ(fatal.size(), 1u);
  EXPECT_EQ(fatal[0].number, "3");
  EXPECT_NE(fatal[0].message.find("held"), std::string::npos) << fatal[0].message;
  EXPECT_TRUE(d.screen.MessageCodes().empty());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].table, "free");
  EXPECT_FALSE(p.session.IsOpen("held"));
  EXPECT_EQ(p.g.gcDataTable, "before");
  ExpectGivenBack();
}

}  // namespace
}  // namespace velk::output
