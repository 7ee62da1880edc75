/*
 * Runs the registry check and the table removal command against real files and registrations, with
 * a scripted screen that supplies answers and records messages. A test puts registry and disk out
 * of step, for instance by deleting a file or a directory behind a registration, then calls the
 * operation and compares messages, registrations and files. Dialog answers must be queued before
 * the call, because removetable keeps asking until a table is removed or the dialog is cancelled.
 */
#include "queryfiles/registry.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/container/database.h"
#include "frame/text.h"
#include "frame/window_set.h"
#include "queryfiles/testing/query_files_fixture.h"

namespace velk::queryfiles {
namespace {

namespace fs = engine::fs;

class Registry : public testing::QueryFiles {
 protected:
  // Asks the `queries` database itself, so the answer holds while a test has systemdb as the
  // current one.
  bool Registered(std::string_view name) { return Queries().IsRegistered(name); }
};

TEST_F(Registry, CheckWithNothingRegisteredLeavesNoWorkingObjects) {
  // Gives the check a work area to return to; it opens its own list table in between.
  f.p->session.Select("tblyear");
  queryregister(*f.p);
  EXPECT_TRUE(f.screen.MessageCodes().empty());
  EXPECT_FALSE(fs::FileExists(QueryDir() / "Registry.txt"));
  EXPECT_FALSE(fs::FileExists(QueryDir() / "tmp3716.dbf"));
  EXPECT_FALSE(fs::FileExists(f.programdir / "tblQuerylist.dbf"));
  EXPECT_TRUE(Queries().List().empty());
  // The current work area and database are given back.
  EXPECT_EQ(f.p->session.current()->alias(), "tblyear");
  EXPECT_EQ(f.p->session.database()->name(), "queries");
}

// The check must tell three registrations apart by their files alone: one file present, two
// missing with their directories still there.
TEST_F(Registry, CheckRemovesRegistrationsOfMissingFilesOnly) {
  const fs::Path kept = Register(QueryDir(), "kept.dbf");
  // The blank in "old results" below also matters: a listing line is split at its first blank,
  // after the name, so later blanks stay in the path.
  const fs::Path gone = Register(f.root.path() / "results", "gone.dbf");
  // A result table of an older version, kept under the other extension.
  const fs::Path old = Register(f.root.path() / "old results", "older.sqr");
  fs::Delete(gone);
  fs::Delete(old);
  // The check switches to `queries` itself, so only a different starting database can show that
  // the former one is restored.
  f.p->session.SetDatabase("systemdb");

  queryregister(*f.p);

  EXPECT_TRUE(f.screen.MessageCodes().empty());
  EXPECT_TRUE(Registered("kept"));
  EXPECT_TRUE(fs::FileExists(kept));
  // The registered name is the file's stem, so older.sqr is looked up as "older". The file test
  // proves that the empty copy put at the path for the removal went with the registration.
  for (const fs::Path& path : {gone, old}) {
    EXPECT_FALSE(Registered(path.stem().string())) << path;
    EXPECT_FALSE(fs::FileExists(path)) << path;
  }
  EXPECT_FALSE(Registered("tblQuerylist"));
  EXPECT_EQ(f.p->session.database()->name(), "systemdb");
}

// The three tables come in the same order by name, by directory and by registration. The first has
// lost only its file and is removed, the second has lost its directory and ends the loop, and the
// third is not reached although its file is missing too.
TEST_F(Registry, CheckStopsAtTheFirstMissingDirectory) {
  const fs::Path first = Register(f.root.path() / "a", "first.dbf");
  const fs::Path second = Register(f.root.path() / "b gone", "second.dbf");
  const fs::Path third = Register(f.root.path() / "c", "third.dbf");
  fs::Delete(first);
  std::filesystem::remove_all(f.root.path() / "b gone");
  fs::Delete(third);

  f.screen.Answer(frame::kAnswerCancel);  // the answer changes nothing
  queryregister(*f.p);

  ASSERT_EQ(f.screen.MessageCodes(), std::vector<std::string>{"W00007"});
  // The message carries the path up to and including its last separator, hence the added slash.
  const std::string dir = *frame::PathText(f.root.path() / "b gone") + "/";
  EXPECT_NE(f.screen.LastMessage()->text.find(dir), std::string::npos)
      << f.screen.LastMessage()->text;
  EXPECT_FALSE(Registered("first"));
  // Without its directory there is no place for the empty copy, so the registration stays.
  EXPECT_TRUE(Registered("second"));
  EXPECT_TRUE(Registered("third"));
  EXPECT_FALSE(fs::FileExists(QueryDir() / "Registry.txt"));
  EXPECT_FALSE(fs::FileExists(QueryDir() / "tmp3716.dbf"));
}

TEST_F(Registry, CheckSkipsLinesLongerThanTheListField) {
  // A directory name long enough that the listing's line passes 254 characters.
  const fs::Path dir = f.root.path() / std::string(240, 'd');
  // The separators, the 240 letters and "longline.dbf" alone make 1 + 240 + 1 + 12 = 254
  // characters; the root and the table's name push the line past the field. The cut line has lost
  // its .dbf ending, so it does not count as a table line and the registration survives even
  // though the file is gone.
  const fs::Path path = Register(dir, "longline.dbf");
  fs::Delete(path);
  queryregister(*f.p);
  EXPECT_TRUE(Registered("longline"));
  EXPECT_TRUE(f.screen.MessageCodes().empty());
}

TEST_F(Registry, CheckClearsLeftoversOfAnEarlierCheck) {
  { std::ofstream(QueryDir() / "Registry.txt") << "stale\n"; }
  // Leaves both a file and a registration of the list table, which the check has to clear before
  // it can create its own.
  Register(f.programdir, "tblQuerylist.dbf");
  queryregister(*f.p);
  EXPECT_FALSE(Registered("tblQuerylist"));
  EXPECT_FALSE(fs::FileExists(f.programdir / "tblQuerylist.dbf"));
  EXPECT_FALSE(fs::FileExists(QueryDir() / "Registry.txt"));
}

TEST_F(Registry, RemoveRefusesWhatIsNoRegisteredResultTable) {
  const fs::Path other = f.root.path() / "notes.txt";
  { std::ofstream(other) << "x"; }
  const fs::Path free_table = f.root.path() / "free.dbf";
  const std::vector<engine::dbf::FieldSpec> fields = {{.name = "a", .type = 'C', .width = 1}};
  engine::dbf::Table::Create(free_table, fields);

  // One pick for each refusal, in the order the command tests them: no such file, wrong extension,
  // not registered. nothing.dbf has a valid extension and still gets I00033, since existence is
  // tested first.
  for (const fs::Path& picked : {f.root.path() / "nothing.dbf", other, free_table}) {
    f.screen.ChooseFile(*frame::PathText(picked));
  }
  // A refusal opens the dialog again, so a cancel is needed to end the loop; three refusals and
  // this cancel make the four dialogs counted below.
  f.screen.ChooseFile(std::nullopt);
  removetable(*f.p);

  EXPECT_EQ(f.screen.MessageCodes(), (std::vector<std::string>{"I00033", "I00031", "I00029"}));
  EXPECT_TRUE(fs::FileExists(free_table));
  const std::vector<frame::FileDialog> asked = f.screen.FileDialogs();
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[0].title, "Remove Table");
  EXPECT_EQ(asked[0].prompt, "Delete table: ");
  EXPECT_EQ(asked[0].button, "Delete");
  EXPECT_EQ(asked[0].types, (std::vector<std::string>{"dbf", "sqr"}));
  EXPECT_TRUE(asked[0].must_exist);
  EXPECT_FALSE(asked[0].save);
}

TEST_F(Registry, RemoveDeletesTheRegisteredTablePicked) {
  // Upper case here and "result1" below show that neither the extension test nor the lookup
  // depends on case.
  const fs::Path result = Register(f.root.path() / "elsewhere", "RESULT1.DBF");
  f.p->session.UseFile(result, {.alias = "RESULT1"});  // open, as after a run
  const std::string querydir = f.p->g.gcQuerydir;
  f.p->session.SetDatabase("systemdb");

  f.screen.ChooseFile(*frame::PathText(result));
  removetable(*f.p);
  ASSERT_EQ(f.screen.MessageCodes(), std::vector<std::string>{"I00034"});
  EXPECT_NE(f.screen.LastMessage()->text.find(*frame::PathText(result)), std::string::npos);
  EXPECT_FALSE(Registered("result1"));
  EXPECT_FALSE(fs::FileExists(result));
  EXPECT_FALSE(f.p->session.IsOpen("RESULT1"));
  EXPECT_EQ(f.p->session.database()->name(), "systemdb");

  // The next removal opens in the query directory again.
  f.screen.ChooseFile(std::nullopt);
  removetable(*f.p);
  EXPECT_EQ(f.screen.FileDialogs().back().start_dir, querydir);
  EXPECT_EQ(f.p->g.gcQuerydir, querydir);
}

// Both files are called same.dbf, so the lookup by name succeeds and only the comparison of the
// two paths can refuse the pick.
TEST_F(Registry, RemoveNeverDeletesATableOfTheSameNameElsewhere) {
  const fs::Path registered = Register(f.root.path() / "runs", "same.dbf");
  const fs::Path picked = f.root.path() / "copies" / "same.dbf";
  fs::MakeDirs(picked.parent_path());
  fs::Copy(registered, picked);

  f.screen.ChooseFile(*frame::PathText(picked));
  f.screen.ChooseFile(std::nullopt);
  removetable(*f.p);

  EXPECT_EQ(f.screen.MessageCodes(), std::vector<std::string>{"I00029"});
  EXPECT_TRUE(Registered("same"));
  EXPECT_TRUE(fs::FileExists(registered));
  EXPECT_TRUE(fs::FileExists(picked));
}

}  // namespace
}  // namespace velk::queryfiles
