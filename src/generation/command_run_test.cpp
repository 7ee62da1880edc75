// The command protocol: string filling at 254, the listing and its .SQL export, overflow to
// E00004, the progress count, a failed command, a data table held by another user.

#include "generation/command_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/command/command.h"
#include "engine/fs/fs.h"
#include "frame/testing/program_fixture.h"
#include "frame/text.h"

namespace velk::generation {
namespace {

using frame::ScriptedScreen;

// Each test starts with its own program, an empty source table and an empty listing. SetUp fills
// in the paths before CreateListing, which builds the listing's path from gcTempdir.
class CommandRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.OpenYearTables();
    frame::Globals& g = f.p->g;
    g.gcTempdir = *f.PathText(f.programdir / "queries" / "temp") + "/";
    // The blank and the apostrophe check that the export copes with such a file name.
    g.gcsqlfile = *f.PathText(f.programdir / "queries") + "/q it's.SQL";
    // The source's path has a blank and an accented letter.
    engine::dbf::Table::Create(
        f.datadir / "source.dbf",
        std::vector<engine::dbf::FieldSpec>{{.name = "personid", .type = 'C', .width = 8}});
    source = *QuotedPathText(f.datadir / "source.dbf");
    CreateListing(*f.p);
  }
  // Adds the apostrophes without looking at the path, so the fixture's directories must not
  // contain one.
  static std::optional<std::string> QuotedPathText(const engine::fs::Path& path) {
    return "'" + *frame::testing::ProgramFixture::PathText(path) + "'";
  }
  // A SELECT of exactly `total` characters (blanks before INTO make up the length).
  std::string Select(size_t total, std::string_view target = "X1A5Z9J1") {
    std::string head = " SELECT personid FROM " + source;
    std::string tail = " INTO TABLE '" + f.p->g.gcTempdir + std::string(target) + "'";
    // Guards the unsigned subtraction below, which would wrap. The smallest total asked for here
    // is 254, so both paths together must leave room within it.
    EXPECT_LE(head.size() + tail.size(), total);
    return head + std::string(total - head.size() - tail.size(), ' ') + tail;
  }
  std::vector<std::string> Listing() { return f.Column(std::string(kListing), "cText"); }

  frame::testing::ProgramFixture f;
  std::string source;
};

TEST_F(CommandRunTest, StringsFillTo254AndTheCommandRunsFromTheJoinedText) {
  struct Case {
    std::vector<size_t> pieces;  // lengths of the pieces of one command
    std::vector<size_t> lines;   // lengths of its listing records
  };
  // A string is cut only when a character no longer fits: 255 characters give 254 and 1, while 200
  // and 54 share a single string.
  const Case cases[] = {
      {.pieces = {254}, .lines = {254}},
      {.pieces = {255}, .lines = {254, 1}},
      {.pieces = {254, 60}, .lines = {254, 60}},  // the first piece fills its string exactly
      {.pieces = {200, 54}, .lines = {254}},      // the last piece fills it: still the last line
      {.pieces = {32 * 254}, .lines = std::vector<size_t>(32, 254)},
  };
  for (const Case& c : cases) {
    size_t total = 0;
    for (size_t n : c.pieces) total += n;
    const std::string text = Select(total);
    // The record count is used below as the number of strings, so the records of the previous case
    // must go.
    f.p->session.Area(kListing).Zap();
    CommandRun run(*f.p);
    run.Begin();
    size_t at = 0;
    for (size_t n : c.pieces) {
      ASSERT_TRUE(run.Add(text.substr(at, n)));
      at += n;
    }
    ASSERT_TRUE(run.Finish());
    EXPECT_EQ(run.Text(), text);
    std::vector<size_t> lines;
    // Lengths are taken from the strings in memory, since the listing field has a fixed width of
    // 254 and does not keep the length of a shorter string.
    for (int i = 0; i < static_cast<int>(f.p->session.Area(kListing).RecCount()); ++i) {
      lines.push_back(f.p->g.gl[static_cast<size_t>(i)].size());
    }
    EXPECT_EQ(lines, c.lines) << total;
    ASSERT_TRUE(run.Execute(CommandKind::kMakesTable))
        << total << (f.screen.shown().empty() ? "" : f.screen.shown().back().fatal.message);
    // The source has no records, so an empty result is right; the check is that the table was made
    // from a command split over several strings.
    EXPECT_EQ(f.p->session.Area("X1A5Z9J1").RecCount(), 0u);
  }
}

// The limit is 32 * 254 = 8128 characters, a length the test above runs successfully; this piece
// has 8129. Execute is never reached, so the target table must not exist.
TEST_F(CommandRunTest, OneCharacterMoreThan32StringsShowsE00004AndRunsNothing) {
  CommandRun run(*f.p);
  run.Begin();
  EXPECT_FALSE(run.Add(Select(32 * 254 + 1)));
  EXPECT_TRUE(f.p->g.glkill);
  EXPECT_EQ(f.screen.MessageCodes(), std::vector<std::string>{"E00004"});
  EXPECT_FALSE(f.p->session.IsOpen("X1A5Z9J1"));
}

TEST_F(CommandRunTest, NoStringBeginsWithTwoPeriods) {
  // The cut after 254 characters would fall between "a." and ".b": a blank goes in after the
  // comma before it, which the interpreter reads as nothing.
  std::string head = " SELECT personid FROM " + source + ",";
  // Head and padding make 253 characters, so "a" would be the 254th and the second string would
  // open with "..b". The blank put in after the comma moves everything by one, and the second
  // string becomes "a..b".
  std::string pad(254 - head.size() - 1, 'x');
  std::string piece = head + pad + "a..b";
  CommandRun run(*f.p);
  run.Begin();
  ASSERT_TRUE(run.Add(piece));
  ASSERT_TRUE(run.Finish());
  EXPECT_NE(f.p->g.gl[1].substr(0, 2), "..");
  // The text may differ from the piece by that one blank only. It is not executed, as the padding
  // names no real table.
  EXPECT_EQ(run.Text(), head + " " + pad + "a..b");
}

TEST_F(CommandRunTest, CountShownBeforeEachTableCommandAndListingExportedWithCrLf) {
  CommandRun run(*f.p, "1998");
  for (const char* target : {"X1A5Z9J1", "X1A5Z9J2"}) {
    run.Begin();
    ASSERT_TRUE(run.Add(Select(300, target)));
    ASSERT_TRUE(run.Finish());
    ASSERT_TRUE(run.Execute(CommandKind::kMakesTable));
  }
  // The third command is listed like the others, but as a REPLACE it must neither raise the count
  // nor show a status line.
  run.Begin();
  ASSERT_TRUE(run.Add(" REPLACE ALL personid WITH personid"));
  ASSERT_TRUE(run.Finish());
  ASSERT_TRUE(run.Execute(CommandKind::kReplace, "X1A5Z9J2"));
  std::vector<std::string> status;
  for (const ScriptedScreen::Shown& s : f.screen.shown()) {
    if (s.kind == ScriptedScreen::Kind::kStatus) status.push_back(s.text);
  }
  EXPECT_EQ(status, (std::vector<std::string>{"Commands executed: 1 (1998)",
                                              "Commands executed: 2 (1998)"}));
  EXPECT_EQ(run.count(), 2);

  // Read before the export, which closes the listing and deletes its file. Each SELECT of 300
  // characters takes two strings (254 and 46) and the REPLACE one: 2 + 2 + 1 = 5 records.
  const std::vector<std::string> listed = Listing();
  ASSERT_EQ(listed.size(), 5u);
  ExportListing(*f.p);
  // Opened as binary so that CR LF is compared as written on every platform.
  std::ifstream in(frame::ToPath(f.p->g.gcsqlfile), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::string expected;
  for (std::string line : listed) {
    line.resize(254, ' ');
    expected += line + "\r\n";
  }
  EXPECT_EQ(bytes.str(), expected);
  EXPECT_FALSE(f.p->session.IsOpen(kListing));
  EXPECT_FALSE(engine::fs::FileExists(f.programdir / "queries" / "temp" / "X1ASQL.dbf"));
}

TEST_F(CommandRunTest, AFailedCommandIsReportedAndStopsTheRun) {
  CommandRun run(*f.p);
  run.Begin();
  // The mistake is in a field name, which assembly does not look at: Add and Finish succeed and
  // only the execution can fail.
  ASSERT_TRUE(run.Add(" SELECT nosuchfield FROM " + source + " INTO TABLE x"));
  ASSERT_TRUE(run.Finish());
  EXPECT_FALSE(run.Execute(CommandKind::kMakesTable));
  EXPECT_TRUE(f.p->g.glkill);
  ASSERT_FALSE(f.screen.shown().empty());
  EXPECT_EQ(f.screen.shown().back().kind, ScriptedScreen::Kind::kFatal);
}

// The latest year's fill: one record appended and filled by the REPLACE per row. Escape, seen by
// the poll every 4096 rows, stops it with the records appended so far in the file; a REPLACE that
// cannot run is reported and stops the run.
TEST_F(CommandRunTest, ARowByRowFillStopsAtEscapeAndReportsAFailedReplace) {
  engine::Session& s = f.p->session;
  const std::string dir = f.p->g.gcTempdir;
  engine::command::Execute(s, "CREATE TABLE '" + dir + "rows.dbf' FREE (id N(6))");
  // With 10000 rows the first poll falls well inside the fill, so a stop there can be told from a
  // complete run.
  for (int i = 1; i <= 10000; ++i) s.Area("rows").Append({engine::Value::Int(i)});
  engine::command::Execute(s, "CREATE TABLE '" + dir + "fill.dbf' FREE (id N(6), twice N(6))");
  CommandRun run(*f.p);
  // Empties the target before each fill, so that the record count shows what this fill alone
  // appended.
  auto fill = [&](const std::string& replace) {
    s.Area("fill").Zap();
    run.Begin();
    EXPECT_TRUE(run.Add(replace));
    EXPECT_TRUE(run.Finish());
    return run.ExecuteForEachRow("fill", "rows");
  };
  // The second expression reads the id that the same REPLACE has just stored in the new record:
  // row 10000 must give 20000. Evaluated before the first assignment, it would not see that value.
  ASSERT_TRUE(fill("REPLACE id WITH rows.id, twice WITH id * 2"));
  EXPECT_EQ(s.Area("fill").RecCount(), 10000u);
  s.Area("fill").Go(10000);
  EXPECT_EQ(s.Area("fill").Get("twice"), engine::Value::Int(20000));

  int polls = 0;
  s.set_interrupt([&] {
    ++polls;
    f.p->g.glkill = true;  // Escape pressed
    return f.p->g.glkill;
  });
  EXPECT_FALSE(fill("REPLACE id WITH rows.id, twice WITH id * 2"));
  // One poll means that the fill stopped at the first request and did not go on to the next block
  // of rows.
  EXPECT_EQ(polls, 1);
  EXPECT_TRUE(f.p->g.glkill);
  // Closed and opened again so that the count comes from the file and not from records still held
  // in memory. The poll due at row 4096 comes before that row's record is appended, which leaves
  // 4095. The reopened table is also the target of the last fill below.
  s.Close("fill");
  EXPECT_EQ(s.UseFile(f.programdir / "queries" / "temp" / "fill.dbf",
                      {.mode = engine::dbf::OpenMode::kExclusive})
                .RecCount(),
            4095u);
  // Both must be reset, since Finish returns false for as long as glkill is set.
  s.set_interrupt({});
  f.p->g.glkill = false;

  // Checks that Escape ended the fill without a message, so whatever is shown after this line
  // belongs to the failed REPLACE.
  EXPECT_TRUE(f.screen.shown().empty());
  EXPECT_FALSE(fill("REPLACE id WITH rows.nosuchfield"));
  EXPECT_TRUE(f.p->g.glkill);
  ASSERT_FALSE(f.screen.shown().empty());
  EXPECT_EQ(f.screen.shown().back().kind, ScriptedScreen::Kind::kFatal);
}

TEST_F(CommandRunTest, ADataTableHeldByAnotherUserShowsE00013WithItsPath) {
  // A second session plays the other user; it lives to the end of the test and so holds the table
  // throughout the call.
  engine::Session other;
  other.UseFile(f.datadir / "YEAR1996" / "loadcntl.dbf",
                {.mode = engine::dbf::OpenMode::kExclusive});
  // Must be set before the list below, because DataTablePath reads it at once.
  f.p->cdatadir = f.DataDirText();
  const std::vector<DataTable> tables = {{DataTablePath(*f.p, "person", ""), "person"},
                                         {DataTablePath(*f.p, "loadcntl", "1996"), "loadcntl1996"}};
  EXPECT_FALSE(OpenDataTables(*f.p, tables));
  EXPECT_TRUE(f.p->g.glkill);
  // The name is put back after a failed open as well.
  EXPECT_EQ(f.p->g.gcDataTable, "query table/system table");
  ASSERT_EQ(f.screen.MessageCodes(), std::vector<std::string>{"E00013"})
      << (f.screen.shown().empty() ? "" : f.screen.shown().back().fatal.message);
  EXPECT_NE(f.screen.LastMessage()->text.find(f.DataDirText() + "year1996/loadcntl"),
            std::string::npos);
  // The table listed before the held one was opened and stays open; the failure does not undo it.
  EXPECT_TRUE(f.p->session.IsOpen("person"));
  EXPECT_FALSE(f.p->session.IsOpen("loadcntl1996"));
}

}  // namespace
}  // namespace velk::generation
