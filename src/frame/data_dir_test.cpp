/*
 * Runs the data directory functions on directory trees built by the fixture and reads the outcome
 * from tblyear, tblPanel, the global texts and what the scripted screen recorded. DataDirTest
 * takes the steps one at a time: Make builds the trees and opens the year tables, Check fills
 * tblyear, and badyearwarning and setyearrange then work on the rows it left, so they come after
 * it. DataDirectoryCommandTest starts with a directory already in force and drives the whole
 * command, with the user's choices queued on the screen before the click.
 */
#include "frame/data_dir.h"

#include <gtest/gtest.h>

#include "frame/messages.h"
#include "frame/testing/program_fixture.h"

namespace velk::frame {
namespace {

using testing::DataDirOptions;
using testing::ProgramDirOptions;
using testing::Years;

const std::string kMissing = "Missing dataset/Fichier absent: ";

class DataDirTest : public ::testing::Test {
 protected:
  // Replaces the whole fixture, so a test may call it in a loop and begin each case with new
  // tables and an empty screen record.
  void Make(DataDirOptions data, ProgramDirOptions program = {}) {
    f = std::make_unique<testing::ProgramFixture>(std::move(program), std::move(data));
    f->OpenYearTables();
  }
  bool Check() {
    // Starts as true so that a rejection which returned false but left the reference unwritten
    // would fail the comparison below.
    bool valid = true;
    bool r = CHECKDATADIR(*f->p, valid, f->DataDirText());
    EXPECT_EQ(r, valid);
    return r;
  }
  // Without a third argument Column also reads the rows a filter hides; passing false keeps to the
  // visible ones. That is why these helpers can still see invalid years after badyearwarning has
  // filtered tblyear.
  std::vector<std::string> Years() { return f->Column("tblyear", "cyear"); }
  std::vector<std::string> Valid() { return f->Column("tblyear", "lvalid"); }
  std::vector<std::string> Panels() { return f->Column("tblPanel", "cPanel"); }
  Program& p() { return *f->p; }
  ScriptedScreen& screen() { return f->screen; }

  std::unique_ptr<testing::ProgramFixture> f;
};

TEST_F(DataDirTest, ACompleteDirectoryIsUsable) {
  Make({.years = testing::Years(1993, 2004)});
  EXPECT_TRUE(Check());
  EXPECT_EQ(Years().size(), 12u);
  EXPECT_EQ(Years().front(), "1993");
  EXPECT_EQ(Valid(), std::vector<std::string>(12, "T"));
  // Panel starts step by three from 1993, and the next one, 2005, would lie past 2004, so there
  // are four. Panel 4 would run to 2007 but is cut to 2002-2004, which makes its overlap with
  // panel 3 (1999-2004) the same three years.
  EXPECT_EQ(Panels(), (std::vector<std::string>{"1 (1993-1998)", "2 (1996-2001)", "1+2 (1996-1998)",
                                                "3 (1999-2004)", "2+3 (1999-2001)", "4 (2002-2004)",
                                                "3+4 (2002-2004)"}));
  EXPECT_TRUE(screen().WaitTexts().empty());
  badyearwarning(p());
  EXPECT_EQ(p().g.gcBadyears, "");
  EXPECT_TRUE(screen().MessageCodes().empty());
  setyearrange(p());
  EXPECT_EQ(p().g.gcYearrange, "1993-2004");
}

TEST_F(DataDirTest, MissingYearTablesAreAnnouncedOncePerYear) {
  // Two tables are missing from the same year, yet only dec31m is expected in a wait window: the
  // search of a year stops at its first gap.
  Make({.years = testing::Years(1993, 2004), .drop = {"dec31m@1996", "jobsect@1996"}});
  EXPECT_TRUE(Check());
  EXPECT_EQ(screen().WaitTexts(),
            std::vector<std::string>{kMissing + f->DataDirText() + "YEAR1996/dec31m.dbf"});
  auto valid = Valid();
  // Rows are sorted by name from 1993, so 1996 has index 3.
  EXPECT_EQ(valid[3], "F");  // 1996
  EXPECT_EQ(std::count(valid.begin(), valid.end(), "F"), 1);
  badyearwarning(p());
  EXPECT_EQ(p().g.gcBadyears, " 1996");
  EXPECT_EQ(screen().MessageCodes(), std::vector<std::string>{"I00046"});
  // One of the two blanks before 1996 is the one gcBadyears puts in front of each year.
  EXPECT_EQ(screen().LastMessage()->text, MessageText(p(), "I00046", "E") + "  1996");
  // The year list now shows the usable years only.
  EXPECT_EQ(f->Column("tblyear", "cyear", false).size(), 11u);
}

TEST_F(DataDirTest, AMissingYearIndependentTableEndsTheCheck) {
  ProgramDirOptions program;
  // The flag tells whether a table is kept per year: person (false) is looked for directly in the
  // directory, loadcntl (true) in each YEAR folder.
  program.tables = {{"person", false}, {"loadcntl", true}};
  Make({.years = testing::Years(1993, 1995), .tables = {{"loadcntl", true}}}, program);
  // A blank row serves as a marker. LOADPANEL would replace it, so finding it again shows that a
  // rejected directory leaves tblPanel alone.
  p().session.Area("tblPanel").AppendBlank();  // the panels of the last usable directory stay
  EXPECT_FALSE(Check());
  EXPECT_EQ(screen().WaitTexts(),
            std::vector<std::string>{kMissing + f->DataDirText() + "person.dbf"});
  EXPECT_EQ(Panels(), std::vector<std::string>{""});
}

TEST_F(DataDirTest, UnusableDirectories) {
  struct Case {
    const char* name;
    DataDirOptions data;
    size_t waits;
    size_t years;
  } cases[] = {
      {"a table missing from every year",
       {.years = testing::Years(1993, 1995), .drop = {"jobsect"}},
       3,
       3},
      {"no year folder", {.years = testing::Years(1993, 1995), .year_folders = false}, 0, 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(c.data);
    EXPECT_FALSE(Check());
    EXPECT_EQ(screen().WaitTexts().size(), c.waits);
    EXPECT_EQ(Years().size(), c.years);
  }
}

TEST_F(DataDirTest, AFileNamedLikeAYearIsAnUnusableYear) {
  Make({.years = testing::Years(1993, 1994), .year_files = {"YEARS.txt"}});
  EXPECT_TRUE(Check());
  // Characters 5 to 8 of "YEARS.txt" are "S.tx", and the entry is taken without asking whether it
  // is a folder. It sorts after the digits, finds no tables and becomes invalid, while the two
  // real years keep the directory usable.
  EXPECT_EQ(Years(), (std::vector<std::string>{"1993", "1994", "S.tx"}));
  EXPECT_EQ(Valid(), (std::vector<std::string>{"T", "T", "F"}));
  EXPECT_EQ(screen().WaitTexts().size(), 1u);
}

TEST_F(DataDirTest, BadYearsFollowTheTablesOrder) {
  Make({.years = testing::Years(1993, 2004), .drop = {"loadcntl@1996", "loadcntl@1999"}});
  Check();
  // The descending order has to be set before the warning, because the text is gathered in the
  // table's current order: 1999 then comes before 1996.
  p().session.Area("tblyear").SetOrder("cyeard");
  badyearwarning(p());
  EXPECT_EQ(p().g.gcBadyears, " 1999 1996");
}

TEST_F(DataDirTest, YearRangeSpansTheUsableYears) {
  Make({.years = testing::Years(1976, 2004), .drop = {"dec31m@1976"}});
  Check();
  setyearrange(p());
  // 1976 has a row but is invalid, so the range begins at 1977.
  EXPECT_EQ(p().g.gcYearrange, "1977-2004");
  EXPECT_EQ(p().session.current()->alias(), "tblyear");
}

TEST_F(DataDirTest, PanelsFollowTheLatestUsableYear) {
  struct Case {
    int latest;
    std::vector<std::string> panels;
  } cases[] = {
      {2002,
       {"1 (1993-1998)", "2 (1996-2001)", "1+2 (1996-1998)", "3 (1999-2002)", "2+3 (1999-2001)",
        "4 (2002-2002)", "3+4 (2002-2002)"}},
      {1996, {"1 (1993-1996)", "2 (1996-1996)", "1+2 (1996-1996)"}},
      {1992, {"1 (1993-1992)"}},
      {1991, {"1 (1993-1991)"}},
      {1990, {}},
  };
  // The directory only provides open tables; the loop writes the rows of tblyear itself, so no
  // check runs here.
  Make({.years = {1990}});
  engine::WorkArea& y = p().session.Area("tblyear");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.latest);
    y.Zap();
    // The valid year before and the invalid year after make sure that the highest valid year is
    // used, not the first row or the last.
    for (int year : {1989, c.latest, c.latest + 1}) {
      y.AppendBlank();
      y.Replace("cyear", engine::Value::Text(std::to_string(year)));
      y.Replace("lvalid", engine::Value::Logical(year != c.latest + 1));  // a later bad year
    }
    LOADPANEL(p());
    EXPECT_EQ(Panels(), c.panels);
    EXPECT_EQ(p().session.current()->alias(), "tblPanel");
    EXPECT_EQ(y.filter(), "");
  }
}

class DataDirectoryCommandTest : public DataDirTest {
 protected:
  // Brings the program to the state after a normal start: twelve valid years, newest first, 2004
  // chosen. GoTop follows SetOrder so that the current row is 2004 when lchosen is replaced.
  // tblmess1 is selected last, as the work area the command must come back to, and the screen is
  // cleared so that shown()[0] is the command's first dialog.
  void SetUp() override {
    Make({.years = testing::Years(1993, 2004)});
    p().cdatadir = f->DataDirText();
    Check();
    engine::WorkArea& y = p().session.Area("tblyear");
    y.SetOrder("cyeard");
    y.GoTop();
    y.Replace("lchosen", engine::Value::Logical(true));  // the query's year 2004
    badyearwarning(p());
    setyearrange(p());
    p().session.Select("tblmess1");
    screen().Clear();
    other = f->root.path() / "other data";
    testing::MakeDataDir(other, {.years = testing::Years(1995, 1999), .drop = {"dec31m@1997"}});
    broken = f->root.path() / "broken";
    testing::MakeDataDir(broken, {.years = testing::Years(1995, 1996), .drop = {"person"}});
  }
  // Adds the separator that directory texts must end in, so the result compares equal to cdatadir
  // and to the text a dialog offers.
  std::string Text(const engine::fs::Path& d) {
    return *testing::ProgramFixture::PathText(d) + "/";
  }

  engine::fs::Path other, broken;
};

TEST_F(DataDirectoryCommandTest, CancelledAtOnceChangesNothing) {
  screen().ChooseDirectory(std::nullopt);
  cmddatadir_Click(p());
  EXPECT_EQ(screen().shown()[0].title, "Where is your data located?");
  EXPECT_EQ(screen().shown()[0].text, f->DataDirText());
  EXPECT_EQ(p().cdatadir, f->DataDirText());
  EXPECT_EQ(f->Column("tblyear", "lchosen")[0], "T");
  EXPECT_EQ(p().session.current()->alias(), "tblmess1");
}

TEST_F(DataDirectoryCommandTest, ARejectedDirectoryThenAUsableOne) {
  p().chosenlang = "F";
  screen().ChooseDirectory(Text(broken));
  screen().Answer(kAnswerOk);  // W00020: try again
  screen().ChooseDirectory(Text(other));
  cmddatadir_Click(p());
  std::vector<const ScriptedScreen::Shown*> dialogs;
  for (const auto& s : screen().shown()) {
    if (s.kind == ScriptedScreen::Kind::kDirectory) dialogs.push_back(&s);
  }
  ASSERT_EQ(dialogs.size(), 2u);
  // The literal is split after \xE9 because a hex escape takes every hex digit that follows, and
  // the "e" of "es?" is one.
  EXPECT_EQ(dialogs[0]->title,
            "O\xF9 sont vos donn\xE9"
            "es?");
  EXPECT_EQ(dialogs[1]->text, Text(broken));
  EXPECT_EQ(screen().MessageCodes(), (std::vector<std::string>{"W00020", "I00046"}));
  EXPECT_EQ(p().cdatadir, Text(other));
  EXPECT_EQ(testing::StoredDataDir(f->programdir), other.string() + "/");
  EXPECT_EQ(p().g.gcBadyears, " 1997");
  EXPECT_EQ(p().g.gcYearrange, "1995-1999");
  // Newest first, usable years only, none chosen.
  EXPECT_EQ(f->Column("tblyear", "cyear", false),
            (std::vector<std::string>{"1999", "1998", "1996", "1995"}));
  // Five rows although four are visible: 1997 is invalid and hidden by the filter, but still in
  // the table.
  EXPECT_EQ(f->Column("tblyear", "lchosen"), std::vector<std::string>(5, "F"));
  EXPECT_EQ(p().session.current()->alias(), "tblmess1");
}

// Checking the broken directory rebuilds tblyear with its two years, so the command has to put
// back all twelve, their order and the chosen mark.
TEST_F(DataDirectoryCommandTest, GivingUpKeepsTheDirectoryInForce) {
  const auto panels = Panels();
  screen().ChooseDirectory(Text(broken));
  screen().Answer(kAnswerCancel);
  cmddatadir_Click(p());
  EXPECT_EQ(p().cdatadir, f->DataDirText());
  EXPECT_EQ(testing::StoredDataDir(f->programdir), f->datadir.string() + "/");
  EXPECT_EQ(Panels(), panels);
  EXPECT_EQ(f->Column("tblyear", "cyear", false).size(), 12u);
  EXPECT_EQ(f->Column("tblyear", "cyear", false)[0], "2004");
  EXPECT_EQ(f->Column("tblyear", "lchosen")[0], "T");
  EXPECT_EQ(p().g.gcYearrange, "1993-2004");
}

// A directory the setting cannot keep or no command can name is refused with why, and the dialog
// comes back offering it; nothing of the directory in force changes until a usable one is chosen.
TEST_F(DataDirectoryCommandTest, UnkeepableDirectoriesAreRefusedWithWhy) {
  // Neither directory is created on disk. W00020 is missing from the expected codes, so both are
  // refused before the question of usability is reached.
  const std::string too_long = Text(f->root.path() / std::string(260, 'd'));
  const std::string unquotable = Text(f->root.path() / "it's \"q\" [x]");
  screen().ChooseDirectory(too_long);
  screen().ChooseDirectory(unquotable);
  screen().ChooseDirectory(Text(other));
  cmddatadir_Click(p());
  EXPECT_EQ(screen().MessageCodes(), (std::vector<std::string>{"E00017", "E00016", "I00046"}));
  std::vector<std::string> offered;
  for (const auto& s : screen().shown()) {
    if (s.kind == ScriptedScreen::Kind::kDirectory) offered.push_back(s.text);
    if (s.code == "E00016") {
      // The final separator is left out of the search, so the test does not depend on the message
      // showing it.
      EXPECT_NE(s.text.find(unquotable.substr(0, unquotable.size() - 1)), std::string::npos);
    }
  }
  EXPECT_EQ(offered, (std::vector<std::string>{f->DataDirText(), too_long, unquotable}));
  EXPECT_EQ(p().cdatadir, Text(other));
}

}  // namespace
}  // namespace velk::frame
