/*
 * Takes a saved query through zip, unzip, reopening and a run by the separate runquery program
 * while its directories hold spaces, é and €, then checks how that program reports failure. Both
 * tests build the query with the fixture's commands, queueing a file choice on the scripted screen
 * before the command that asks for it. They then release the window set and the in-process program
 * and start runquery on the files left on disk, judging it by exit status, printed text and result
 * table.
 */
#include <gtest/gtest.h>

#include "engine/dbf/table.h"
#include "frame/text.h"
#include "frame/window_set.h"
#include "queryfiles/open_query.h"
#include "queryfiles/save_commands.h"
#include "queryfiles/testing/query_set_fixture.h"
#include "queryfiles/unzipquery.h"
#include "queryfiles/zipquery.h"
#include "testing/run_program.h"

namespace velk::queryfiles {
namespace {

namespace sfs = std::filesystem;
using testing::QueryFilesTest;
using Lines = std::vector<std::string>;

// "é" and "€" in UTF-8, as the file system spells them; both are Windows-1252 characters.
const std::string kAccents =
    "donn\xC3\xA9"
    "es \xC3\xA9 \xE2\x82\xAC";

std::string Text(const sfs::path& path) { return frame::PathText(path).value(); }

class AccentedPaths : public QueryFilesTest {
 protected:
  // The directory is made first because the save is pointed straight into it, and the choice is
  // queued before the click that takes it.
  void SaveIn(const sfs::path& where, const std::string& name) {
    sfs::create_directories(where);
    d.screen.ChooseFile(Text(where / (name + ".SQT")));
    cmdsaveasquery_Click(p());
  }
};

TEST_F(AccentedPaths, SaveOpenZipUnzipAndRunInADirectoryWithAccentsAndTheEuro) {
  const sfs::path saved = dir / kAccents, unzipped = dir / ("unzip " + kAccents);
  Choose("tblvarbi", "v_name", "age26");
  Choose("tblyear", "cyear", "1996");
  AddWhere("   ", 1, "age26 more than 20");
  AddOrderBy("age26", "", "D");
  Touched();
  SaveIn(saved, "acc");
  ASSERT_EQ(d.screen.MessageCodes(), Lines{"I00001"});
  // Taken before the zip round trip, so that the reopened query can be compared with the one that
  // was saved.
  const testing::QueryState query = State();

  d.screen.Clear();
  d.screen.ChooseFile(Text(saved / "acc.SQT"));
  zipquery(p(), "mainmenu");
  ASSERT_EQ(d.screen.MessageCodes(), Lines{"I00050"});

  sfs::create_directories(unzipped);
  // Only the archive goes into the new directory, so the acc.SQT opened there can have come from
  // nowhere but the unzip.
  sfs::copy_file(saved / "acc.zip", unzipped / "acc.zip");
  d.screen.Clear();
  d.screen.ChooseFile(Text(unzipped / "acc.zip"));
  unzipquery(p());
  ASSERT_EQ(d.screen.MessageCodes(), Lines{"I00050"});

  d.screen.Clear();
  d.screen.ChooseFile(Text(unzipped / "acc.SQT"));
  cmdopenquery_Click(*d.q);
  ASSERT_EQ(d.screen.MessageCodes().front(), "I00003");
  EXPECT_EQ(State(), query);

  // A run through the shell, from a program directory that holds the same characters.
  const std::string data = p().cdatadir;
  // The data directory was copied into a string above because p() has no program to refer to after
  // the reset.
  frame::ReleaseWindowSet(p());
  d.p.reset();
  const sfs::path program = dir / ("programme " + kAccents);
  sfs::copy(d.programdir, program, sfs::copy_options::recursive);
  test::TempDir scratch;
  test::RunResult r =
      test::RunProgram({VELK_RUNQUERY, "--program", program.string(), "--data", data, "--set",
                        "keeptab=on", (unzipped / "acc.SQT").string()},
                       scratch.path());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // With keeptab=on the run leaves its result table beside the query under the query's name, here
  // acc.dbf for acc.SQT.
  auto result = engine::dbf::Table::Open(unzipped / "acc.dbf", engine::dbf::OpenMode::kReadOnly);
  EXPECT_GT(result->RecordCount(), 0u);
}

TEST_F(AccentedPaths, RunqueryPrintsInTheTerminalsEncodingAndFailsWhenNoResultIsMade) {
  const sfs::path saved = dir / kAccents;
  Choose("tblvarbi", "v_name", "age26");
  Choose("tblyear", "cyear", "1996");
  Touched();
  SaveIn(saved, "weighted");
  ASSERT_EQ(d.screen.MessageCodes(), Lines{"I00001"});
  {
    // A weight that is no survey weight: the shell's Open refuses the set.
    auto parm = engine::dbf::Table::Open(saved / "weighted.SPT", engine::dbf::OpenMode::kExclusive);
    // The block ends right after this change, so the exclusively opened table is released before
    // runquery needs the same file.
    parm->Put(1, parm->FieldIndex("cWeight"), engine::Value::Text("age26"));
  }
  const std::string data = p().cdatadir;
  frame::ReleaseWindowSet(p());
  d.p.reset();

  test::TempDir scratch;
  const std::string query = (saved / "weighted.SQT").string();
  // The locale is fixed through env because the output is searched below for the UTF-8 bytes of
  // kAccents, which another terminal encoding would spell differently.
  test::RunResult r = test::RunProgram({"/usr/bin/env", "LC_ALL=C.UTF-8", VELK_RUNQUERY,
                                        "--program", d.programdir.string(), "--data", data, query},
                                       scratch.path());
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("E00121"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(kAccents), std::string::npos) << r.out;

  // A path the program's character set cannot hold is named as such, not taken for a usage error.
  r = test::RunProgram({VELK_RUNQUERY, "--program", d.programdir.string(), "--data", data,
                        (dir / "\xE4\xB8\xAD.SQT").string()},
                       scratch.path());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("outside Windows-1252"), std::string::npos) << r.err;

  // A start that ends early (a data directory with no survey in it, its prompt left) fails too.
  const sfs::path empty = dir / "no survey here";
  sfs::create_directories(empty);
  r = test::RunProgram(
      {VELK_RUNQUERY, "--program", d.programdir.string(), "--data", empty.string(), query},
      scratch.path());
  EXPECT_EQ(r.status, 1) << r.out << r.err;
}

}  // namespace
}  // namespace velk::queryfiles
