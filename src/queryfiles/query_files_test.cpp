/*
 * Drives the save, open, new and view-results commands, and the runquery program, as a user would.
 * Each test scripts the screen's file names and answers first, runs a command, then checks the
 * messages shown, the globals and the files in the fixture's directory. Round trips compare a
 * snapshot of the query taken before a save with one taken after Open. Format checks read the
 * tables through Python's dbfread, so a mistake shared by the engine's own reader and writer still
 * shows. The failed saves start from a good set on disk and expect it back unchanged.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "engine/fs/faulty_os.h"
#include "engine/index/cdx_file.h"
#include "frame/enabling.h"
#include "frame/window_set.h"
#include "queryfiles/open_query.h"
#include "queryfiles/save_commands.h"
#include "queryfiles/testing/query_set_fixture.h"
#include "testing/run_program.h"

namespace velk::queryfiles {
namespace {

namespace sfs = std::filesystem;
using testing::QueryFilesTest;
using testing::QueryState;
using Lines = std::vector<std::string>;

// What python dbfread reads of a table: its fields, its live records and the count of deleted
// ones (testdata/query_set.py).
Lines Dbfread(const sfs::path& table) {
  test::TempDir scratch;
  test::RunResult r =
      test::RunProgram({VELK_PYTHON, std::string(VELK_QUERYFILES_TESTDATA) + "/query_set.py",
                        "dump", table.string()},
                       scratch.path());
  // EXPECT rather than ASSERT, because an ASSERT can only return from a void function. A failed
  // run is reported here, and whatever lines it printed still go back to the caller.
  EXPECT_EQ(r.status, 0) << r.err;
  Lines out;
  std::string line;
  // A line counts only once its newline arrives: "a\nb\n" gives two lines, while "a\nb" gives only
  // "a".
  for (char c : r.out) {
    if (c == '\n') {
      out.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  return out;
}

// The access test comes first so that a missing interpreter ends the check without starting a
// process. The import then proves that both modules are there, since one is needed to write tables
// and the other to read them.
bool HavePython() {
  test::TempDir scratch;
  return access(VELK_PYTHON, X_OK) == 0 &&
         test::RunProgram({VELK_PYTHON, "-c", "import dbf, dbfread"}, scratch.path()).status == 0;
}

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body; in a
// helper it would leave only the helper. VELK_PYTHON must be a string literal, as it is joined to
// the text after it.
#define REQUIRE_PYTHON() \
  if (!HavePython()) GTEST_SKIP() << VELK_PYTHON " lacks python3-dbf or python3-dbfread"

// --- round trips ---

class SaveAndOpen : public QueryFilesTest, public ::testing::WithParamInterface<int> {
 public:
  // A cross-sectional query with something in every file of the set. The Replace relies on Choose
  // having left sex26 as the current record. The restriction marked deleted sits between two live
  // ones, so a save that kept it, or stopped at it, would change the state read back.
  void DefineCross() {
    Choose("tblvarbi", "v_name", "age26");
    Choose("tblvarbi", "v_name", "sex26");
    s().Area("tblvarbi").Replace("lorderby", engine::Value::Logical(true));
    Choose("tblyear", "cyear", "1996");
    Choose("tblyear", "cyear", "1998");
    AddWhere("   ", 1, "age26 more than 20");
    AddWhere("OR", 2, "sex26 equals 1", /*deleted=*/true);
    AddWhere("AND", 1, "(sex26 equals 2)");
    AddOrderBy("sex26", "", "D");
    p().g.gcWeight = "icswt26";
  }
  // The sequence numbers run against the order of the names, age26 getting 2 and sex26 getting 1,
  // so an Open that renumbered the variables by position would not match. The sort flag, the scope
  // flag and the weight are all moved off their defaults, as a field that was dropped would
  // otherwise come back right by chance.
  void DefineLongitudinalYears() {
    definition::opgTypeAnal_InteractiveChange(*d.q, definition::kLongitudinalYear);
    Choose("tblvarbi", "v_name", "age26");
    s().Area("tblvarbi").Replace("nsequence", engine::Value::Int(2));
    Choose("tblvarbi", "v_name", "sex26");
    s().Area("tblvarbi").Replace("nsequence", engine::Value::Int(1));
    for (const char* y : {"1996", "1997", "1999"}) Choose("tblyear", "cyear", y);
    p().g.glSortvar = false;
    p().g.glOutofscope = true;
    p().g.gcWeight = "ilgwt26";
  }
  // Chooses the first panel and one variable, for the unit at position `unit_item` of the unit
  // list. The screen is cleared after the clicks, so that messages they raise do not mix with
  // those of the save that follows.
  void DefinePanel(int unit_item = 1, const char* variable = "age26") {
    definition::opgTypeAnal_InteractiveChange(*d.q, definition::kLongitudinalPanel);
    if (unit_item != 1) definition::CboUnitanal_Click(*d.q, unit_item);
    engine::WorkArea& panels = s().Area("tblPanel");
    panels.GoTop();
    panels.Replace("lchosen", engine::Value::Logical(true));
    s().Select("tblPanel");
    definition::Grdyear_Click(*d.q);
    d.screen.Clear();
    Choose("tblvarbi", "v_name", variable);
    // The restriction and the sort key below name age26, which is not the chosen variable when
    // another unit is asked for.
    if (unit_item != 1) return;
    AddWhere("   ", 1, "age26_1999 less than 30");
    AddOrderBy("age26", "1999", "A");
  }
};

// Snapshot, Save As, New, Open, snapshot again: the two snapshots must be equal for each kind of
// query. The commands' enabled state and the globals are checked after the save and again after
// the Open.
TEST_P(SaveAndOpen, GivesBackTheQueryAsItWas) {
  switch (GetParam()) {
    case 0:
      DefineCross();
      break;
    case 1:
      DefineLongitudinalYears();
      break;
    case 2:
      DefinePanel();
      break;
    default:
      // Marital status (the fifth unit offered for longitudinal queries) has no file per year:
      // the years before 1992, which have no longitudinal data, must stay out after Open too.
      DefinePanel(5, "msst41");
      break;
  }
  Touched();
  const QueryState before = State();
  // Two empty snapshots would also compare equal, so the test stops here unless the query really
  // holds variables and years.
  ASSERT_FALSE(before.variables.empty());
  ASSERT_FALSE(before.years.empty());

  // The file name has to be queued before the command runs, because the command asks for it while
  // it is running.
  d.screen.ChooseFile(PathIn("myquery.SQT"));
  cmdsaveasquery_Click(p());
  EXPECT_EQ(d.screen.MessageCodes(), Lines{"I00001"});
  EXPECT_FALSE(p().g.glNewquery);
  EXPECT_FALSE(definition::CommandEnabled(p(), "cmdsavequery"));
  EXPECT_TRUE(definition::CommandEnabled(p(), "cmdsaveasquery"));
  EXPECT_EQ(p().g.gcfnamewithoutpath, "myquery");
  EXPECT_EQ(d.q->s.properties["frmsubtheme.caption"], "VELK Data Retrieval System: myquery");

  cmdnewquery_Click(p());
  // Open starts from whatever type the screen shows: a cross-sectional one takes the years
  // before 1992 as valid, which a longitudinal query must not inherit.
  definition::opgTypeAnal_InteractiveChange(*d.q, definition::kCrossSectional);
  // Shows that New and the change of type really lost the query, so that the equality after Open
  // can only come from the files.
  EXPECT_NE(State(), before);

  d.screen.Clear();
  d.screen.ChooseFile(PathIn("myquery.SQT"));
  cmdopenquery_Click(*d.q);
  EXPECT_TRUE(d.screen.ScriptDone());
  EXPECT_EQ(d.screen.MessageCodes(), Lines{"I00003"});
  EXPECT_EQ(State(), before);
  EXPECT_FALSE(p().g.glNewquery);
  EXPECT_FALSE(p().g.Glprocerror);
  EXPECT_FALSE(definition::CommandEnabled(p(), "cmdsavequery"));
  EXPECT_TRUE(definition::CommandEnabled(p(), "cmdsaveasquery"));
  EXPECT_FALSE(definition::CommandEnabled(p(), "mnuimport"));
  // The working table is back in name order in all four cases, including the one saved with the
  // sort flag off.
  EXPECT_TRUE(engine::fs::EqualsNoCase(s().Area("tblvarbi").order(), "v_name"));
}

// The seeds of the query-set fuzz target (tests/data/fuzz/query_set): the three sets above, each
// file as a 4-byte little-endian length and its bytes, in the order the target reads them. Run by
// hand (--gtest_also_run_disabled_tests) when the set's format changes.
TEST_P(SaveAndOpen, DISABLED_WriteFuzzSeeds) {
  // The fourth case, the panel with marital status, has no seed and no entry in `names` below.
  if (GetParam() > 2) GTEST_SKIP() << "three seeds";
  if (GetParam() == 0) DefineCross();
  if (GetParam() == 1) DefineLongitudinalYears();
  if (GetParam() == 2) DefinePanel();
  Touched();
  d.screen.ChooseFile(PathIn("myquery.SQT"));
  cmdsaveasquery_Click(p());
  ASSERT_EQ(d.screen.MessageCodes(), Lines{"I00001"});
  std::string packed;
  // Each ending gets an entry even when its file is absent, so the reader can tell the files apart
  // by position alone. The longitudinal-years set has no restrictions or sort keys, so its last
  // two entries are just a length of zero.
  for (const char* ending : {".SPT", ".SQT", ".SYT", "z.CDX", ".SRT", ".SOT"}) {
    const sfs::path file = dir / ("myquery" + std::string(ending));
    std::string bytes;
    if (sfs::exists(file)) {
      std::ifstream in(file, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The low byte goes first: 300 bytes, 0x12C, are written as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) packed += static_cast<char>((bytes.size() >> (8 * i)) & 0xFF);
    packed += bytes;
  }
  const sfs::path seeds = sfs::path(VELK_SOURCE_DIR) / "tests/data/fuzz/query_set";
  sfs::create_directories(seeds);
  const char* names[] = {"cross_sectional", "longitudinal_years", "panel"};
  std::ofstream(seeds / names[GetParam()], std::ios::binary) << packed;
}

// The values are the cases of the switch in GivesBackTheQueryAsItWas, with 3 taking its default
// branch. A new kind of query needs a value here, a case there and a name below.
INSTANTIATE_TEST_SUITE_P(Types, SaveAndOpen, ::testing::Values(0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& i) {
                           // gtest needs a unique name for each value, made only of letters,
                           // digits and underscores.
                           return std::string(i.param == 0   ? "CrossSectional"
                                              : i.param == 1 ? "LongitudinalYears"
                                              : i.param == 2 ? "Panel"
                                                             : "PanelMaritalStatus");
                         });

// --- the files as an independent reader sees them ---

TEST_F(QueryFilesTest, FilesHoldTheFieldsWidthsAndNullsOfTheFormat) {
  REQUIRE_PYTHON();
  Choose("tblvarbi", "v_name", "age26");
  Choose("tblyear", "cyear", "1997");
  AddWhere("   ", 1, "age26 more than 20");
  AddWhere("OR", 2, "age26 equals 1", /*deleted=*/true);
  AddOrderBy("age26", "", "A");
  Touched();
  d.screen.ChooseFile(PathIn("fmt.SQT"));
  cmdsaveasquery_Click(p());

  // The dump gives one line per field, one per live record and last the count of deleted records.
  // The weight was never chosen, so it must be stored as null, which dbfread shows as None, and
  // not as blanks.
  const Lines spt = Dbfread(dir / "fmt.SPT");
  EXPECT_EQ(spt, (Lines{"field cunitanaly C 2 0", "field llong L 1 0", "field cWeight C 8 0",
                        "field lSort L 1 0", "field lOutscope L 1 0", "field cPanel C 7 0",
                        "live cunitanaly='01' llong=False cWeight=None lSort=True lOutscope=False "
                        "cPanel='0'",
                        "deleted 0"}));
  const Lines syt = Dbfread(dir / "fmt.SYT");
  EXPECT_EQ(syt, (Lines{"field lchosen L 1 0", "field cyear C 4 0",
                        "live lchosen=True cyear='1997'", "deleted 0"}));
  const Lines sqt = Dbfread(dir / "fmt.SQT");
  // Guards the iterator range and the subtraction below. Four field lines and the closing line
  // make five, so the size less 5 is the number of records.
  ASSERT_GE(sqt.size(), 5u);
  EXPECT_EQ(Lines(sqt.begin(), sqt.begin() + 4),
            (Lines{"field lchosen L 1 0", "field lorderby L 1 0", "field v_name C 10 0",
                   "field nsequence N 3 0"}));
  // One record for every variable of the dictionary, chosen or not.
  EXPECT_EQ(sqt.size() - 5, d.Column("tblvarbi", "v_name").size());
  EXPECT_NE(std::find(sqt.begin(), sqt.end(),
                      "live lchosen=True lorderby=False v_name='age26' nsequence=0"),
            sqt.end());
  // The removed restriction is not saved.
  const Lines srt = Dbfread(dir / "fmt.SRT");
  EXPECT_EQ(srt.back(), "deleted 0");
  EXPECT_EQ(
      std::count_if(srt.begin(), srt.end(), [](const auto& l) { return l.starts_with("live"); }),
      1);
  EXPECT_EQ(Dbfread(dir / "fmt.SOT"),
            (Lines{"field cname C 10 0", "field cyear C 4 0", "field cnameyear C 15 0",
                   "field cascdesc C 1 0",
                   "live cname='age26' cyear='' cnameyear='age26' cascdesc='A'", "deleted 0"}));
  // The index holds the name's tag only while the variables keep the theme order.
  auto tags = [&] {
    Lines names;
    // Opened anew at each call, since the second save below replaces the index file and a reader
    // kept from the first would show the old tags.
    const engine::index::CdxReader cdx = engine::index::CdxReader::Open(dir / "fmtz.CDX");
    for (const auto& t : cdx.tags()) {
      names.push_back(t.name);
    }
    return names;
  };
  EXPECT_EQ(tags(), Lines{"V_NAME"});

  // A chosen weight is stored by name, padded; the imported order gets its tag.
  p().g.gcWeight = "ilgwt26";
  p().g.glSortvar = false;
  Touched();
  cmdsavequery_Click(p());
  // Six field lines, one record and the closing line make 8, which puts the record at position 6.
  ASSERT_EQ(Dbfread(dir / "fmt.SPT").size(), 8u);
  EXPECT_EQ(Dbfread(dir / "fmt.SPT")[6],
            "live cunitanaly='01' llong=False cWeight='ilgwt26' lSort=False lOutscope=False "
            "cPanel='0'");
  EXPECT_EQ(tags(), (Lines{"NSEQUENCE", "V_NAME"}));
}

// Follows one query through three saves: with rows, with a restriction only marked deleted and no
// sort key, and with both tables empty. The second save must write a restrictions file without
// records, the third must remove that file.
TEST_F(QueryFilesTest, OptionalFilesFollowTheRowsOfTheirTables) {
  Choose("tblvarbi", "v_name", "age26");
  Choose("tblyear", "cyear", "1997");
  AddWhere("   ", 1, "age26 more than 20");
  AddOrderBy("age26", "", "A");
  Touched();
  d.screen.ChooseFile(PathIn("opt.SQT"));
  cmdsaveasquery_Click(p());
  EXPECT_TRUE(sfs::exists(dir / "opt.SRT"));
  EXPECT_TRUE(sfs::exists(dir / "opt.SOT"));

  // Every restriction removed but still in the table: an empty file; no sort key: no file.
  s().Area("tblwhere").Delete();
  // Zap takes the rows out of the table, while Delete above only marks its row; that difference
  // decides whether a file is written.
  s().Area("tblordby").Zap();
  Touched();
  cmdsavequery_Click(p());
  EXPECT_EQ(s().Area("tblwhere").RecCount(), 1u);
  {
    // The block closes the table before the next save, which has to delete this very file.
    auto srt = engine::dbf::Table::Open(dir / "opt.SRT", engine::dbf::OpenMode::kReadOnly);
    EXPECT_EQ(srt->RecordCount(), 0u);
  }
  EXPECT_FALSE(sfs::exists(dir / "opt.SOT"));

  s().Area("tblwhere").Zap();
  Touched();
  cmdsavequery_Click(p());
  // The four that remain are the parameter, variables and years files and the index.
  EXPECT_EQ(Files(dir).size(), 4u);
  EXPECT_FALSE(sfs::exists(dir / "opt.SRT"));
}

// --- sets of earlier versions ---

TEST_F(QueryFilesTest, AnOlderSetIsUpgradedInPlaceAndOpens) {
  REQUIRE_PYTHON();
  test::TempDir scratch;
  ASSERT_EQ(test::RunProgram({VELK_PYTHON, std::string(VELK_QUERYFILES_TESTDATA) + "/query_set.py",
                              "old", dir.string(), "early"},
                             scratch.path())
                .status,
            0);
  // The index of that version: the tag v_name.
  {
    // The variables file is opened under an alias of its own and closed again within the block,
    // because Open needs it for exclusive use.
    engine::WorkArea& a = s().Use((dir / "early.SQT").string(),
                                  {.mode = engine::dbf::OpenMode::kExclusive, .alias = "early"});
    a.IndexOn("v_name", "v_name", false, {}, true, dir / "earlyz.CDX");
    s().Close("early");
  }
  // Both globals are set away from what the old set should give, so the default weight and the
  // sort flag checked below must come from reading the files and not from values left over.
  p().g.gcWeight = "ilgwt26";
  p().g.glSortvar = false;
  d.screen.ChooseFile(PathIn("early.SQT"));
  cmdopenquery_Click(*d.q);

  EXPECT_EQ(d.screen.MessageCodes(), Lines{"I00003"});
  const QueryState st = State();
  EXPECT_EQ(st.weight, "default");
  EXPECT_TRUE(st.sortvar);
  EXPECT_FALSE(st.outscope);
  EXPECT_EQ(st.panel, "0");
  EXPECT_EQ(st.type, definition::kCrossSectional);
  EXPECT_EQ(st.unit, "01");
  EXPECT_EQ(st.variables, (Lines{"age26:F:0", "sex26:T:0"}));
  EXPECT_EQ(st.years, Lines{"1996"});

  // The added fields stand after the old ones, the old upper-case names keep their spelling, and
  // CCHOSENLAN, which is not among the six parameter fields, survives with its value.
  EXPECT_EQ(Dbfread(dir / "early.SPT"),
            (Lines{"field CUNITANALY C 2 0", "field LLONG L 1 0", "field CCHOSENLAN C 1 0",
                   "field cWeight C 8 0", "field lSort L 1 0", "field lOutscope L 1 0",
                   "field cPanel C 7 0",
                   "live CUNITANALY='01' LLONG=False CCHOSENLAN='E' cWeight=None lSort=True "
                   "lOutscope=False cPanel='0'",
                   "deleted 0"}));
  // Fields take positions 0 to 3, so the added nsequence is at 3 and the second record at 5.
  const Lines sqt = Dbfread(dir / "early.SQT");
  EXPECT_EQ(sqt[3], "field nsequence N 3 0");
  EXPECT_EQ(sqt[5], "live LCHOSEN=True LORDERBY=True V_NAME='sex26' nsequence=0");
}

// --- failures leave the old set as it was ---

class FailedSave : public QueryFilesTest {
 protected:
  // Leaves a good set on disk and an open query that differs from it. A fatal failure here keeps
  // the test body from running. With the restrictions emptied, the next save also has to delete
  // kept.SRT, so the failures cover a deletion as well as replacements.
  void SetUp() override {
    QueryFilesTest::SetUp();
    Choose("tblvarbi", "v_name", "age26");
    Choose("tblyear", "cyear", "1997");
    AddWhere("   ", 1, "age26 more than 20");
    Touched();
    d.screen.ChooseFile(PathIn("kept.SQT"));
    cmdsaveasquery_Click(p());
    ASSERT_EQ(d.screen.MessageCodes(), Lines{"I00001"});
    old = Files(dir);
    // Changes that a failed save must not lose.
    Choose("tblvarbi", "v_name", "sex26");
    s().Area("tblwhere").Zap();
    p().g.gcWeight = "ilgwt26";
    Touched();
    d.screen.Clear();
  }

  // Comparing the whole directory also catches a temporary file left behind. The user must have
  // been told something other than success, Save must stay enabled so the changes can be saved
  // later, and the error trap must not be left armed.
  void ExpectOldSetAndUnsavedQuery() {
    EXPECT_EQ(Files(dir), old);
    const Lines codes = d.screen.MessageCodes();
    EXPECT_EQ(std::find(codes.begin(), codes.end(), "I00001"), codes.end());
    EXPECT_TRUE(std::any_of(d.screen.shown().begin(), d.screen.shown().end(), [](const auto& s) {
      return s.kind == frame::ScriptedScreen::Kind::kFatal ||
             s.kind == frame::ScriptedScreen::Kind::kMessage;
    }));
    EXPECT_TRUE(p().save_button_enabled);
    EXPECT_TRUE(p().g.gcnewquery.empty());
    EXPECT_FALSE(p().trap.armed);
  }

  std::map<std::string, std::string> old;
};

TEST_F(FailedSave, DiskFullAtAnyWriteLeavesTheOldSet) {
  engine::fs::FaultyOs os;
  // Counts the saves that were made to fail; each must leave the old set in place, so every round
  // starts from the same files.
  int failures = 0;
  // The first writes one by one, then ever further into the save, up to past its last write.
  for (int nth = 1; nth < 1 << 20; nth = nth < 8 ? nth + 1 : nth * 2) {
    SCOPED_TRACE(nth);
    {
      // The faulty file system is in use only within this block; the checks after it read the
      // directory through the real one.
      engine::fs::ScopedOs use(os);
      os.Arm(engine::fs::FaultyOs::Fault::kDiskFull, nth);
      prcsavequery(p(), "save");
      os.Disarm();
    }
    // The fault was never reached, so this save ran to its end and replaced the set. Comparing
    // with the old files would now be wrong, hence the break before the checks.
    if (!os.fired()) break;
    ++failures;
    ExpectOldSetAndUnsavedQuery();
    d.screen.Clear();
  }
  // The writes tried are 1 to 8, then 16, 32 and so on. More than 8 failures therefore means that
  // the sixteenth write was reached too.
  EXPECT_GT(failures, 8);
  EXPECT_LT(failures, 30);
}

TEST_F(FailedSave, AFileHeldByAnotherOpenerLeavesTheOldSet) {
  // Even an opener that shares the file must stop the save, and stop it for the whole set,
  // although only the parameter file is held.
  auto held = engine::dbf::Table::Open(dir / "kept.SPT", engine::dbf::OpenMode::kShared);
  prcsavequery(p(), "save");
  ExpectOldSetAndUnsavedQuery();
  held.reset();
  // Once it is free the save goes through.
  d.screen.Clear();
  cmdsavequery_Click(p());
  EXPECT_EQ(d.screen.MessageCodes(), Lines{"I00001"});
  EXPECT_NE(Files(dir), old);
}

// --- the commands ---

TEST_F(QueryFilesTest, FirstSaveOfANewQueryAsksANameAndTheNextDoesNot) {
  Choose("tblvarbi", "v_name", "age26");
  Choose("tblyear", "cyear", "1997");
  Touched();
  // A cancelled name: nothing written, both commands still enabled, Glprocerror cleared.
  d.screen.ChooseFile(std::nullopt);
  cmdsavequery_Click(p());
  EXPECT_TRUE(d.screen.MessageCodes().empty());
  EXPECT_TRUE(Files(dir).empty());
  EXPECT_TRUE(p().save_button_enabled);
  EXPECT_FALSE(p().g.Glprocerror);
  EXPECT_TRUE(p().g.glNewquery);

  d.screen.ChooseFile(PathIn("first.SQT"));
  cmdsavequery_Click(p());
  // The cancelled dialog counts as well, as the screen is not cleared in this test. The count
  // stays at 2 after the next save, which proves that no name was asked.
  EXPECT_EQ(d.screen.FileDialogs().size(), 2u);
  EXPECT_EQ(d.screen.FileDialogs().back().prompt, "Save as: ");
  EXPECT_EQ(d.screen.FileDialogs().back().button, "Save");
  Touched();
  cmdsavequery_Click(p());
  EXPECT_EQ(d.screen.FileDialogs().size(), 2u);
  EXPECT_EQ(d.screen.MessageCodes(), (Lines{"I00001", "I00001"}));

  // Save As on a saved query asks a name; afterwards Save stays disabled, Save As enabled.
  d.screen.ChooseFile(PathIn("second.SQT"));
  cmdsaveasquery_Click(p());
  EXPECT_EQ(d.screen.FileDialogs().size(), 3u);
  EXPECT_FALSE(p().save_button_enabled);
  EXPECT_TRUE(definition::CommandEnabled(p(), "cmdsaveasquery"));
  EXPECT_TRUE(sfs::exists(dir / "second.SPT"));
}

TEST_F(QueryFilesTest, IncompleteQueryIsNotSaved) {
  // No file name is queued: the query is tested before a name is asked, so no dialog may appear.
  complete = false;
  Touched();
  cmdsaveasquery_Click(p());
  EXPECT_EQ(d.screen.MessageCodes(), Lines{"I00004"});
  EXPECT_TRUE(d.screen.FileDialogs().empty());
  EXPECT_FALSE(p().g.Glprocerror);
}

TEST_F(QueryFilesTest, NewDiscardsUnsavedChangesWithoutAQuestion) {
  // No answer is scripted either, and the empty list of messages below proves that New did not ask
  // before dropping the choice.
  Choose("tblvarbi", "v_name", "age26");
  Touched();
  cmdnewquery_Click(p());
  EXPECT_TRUE(d.screen.MessageCodes().empty());
  EXPECT_FALSE(p().save_button_enabled);
  EXPECT_TRUE(State().variables.empty());
  EXPECT_TRUE(definition::CommandEnabled(p(), "cmdopenquery"));
  EXPECT_TRUE(p().g.glNewquery);
}

TEST_F(QueryFilesTest, OpenOffersToSaveFirstAndAlwaysShowsItsDialog) {
  Choose("tblvarbi", "v_name", "age26");
  Choose("tblyear", "cyear", "1997");
  Touched();
  // Yes for a query never saved: the Save As dialog (cancelled), then the Open dialog (cancelled).
  d.screen.Answer(frame::kAnswerYes);
  d.screen.ChooseFile(std::nullopt);
  d.screen.ChooseFile(std::nullopt);
  // Taken before Open so that cancelling both dialogs can be shown to leave the query as it was,
  // still new and still unsaved.
  const QueryState before = State();
  cmdopenquery_Click(*d.q);
  EXPECT_EQ(d.screen.MessageCodes(), Lines{"Q00001"});
  const auto dialogs = d.screen.FileDialogs();
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0].prompt, "Save as: ");
  EXPECT_EQ(dialogs[1].prompt, "Open: ");
  EXPECT_EQ(State(), before);
  EXPECT_TRUE(p().g.glNewquery);
  EXPECT_TRUE(p().save_button_enabled);
  EXPECT_FALSE(p().g.Glprocerror);

  // Without unsaved changes nothing is asked.
  definition::Changed(p(), false);
  // Clears the mark of unsaved changes without saving, which is all that decides whether Open asks
  // its question.
  d.screen.Clear();
  d.screen.ChooseFile(std::nullopt);
  cmdopenquery_Click(*d.q);
  EXPECT_TRUE(d.screen.MessageCodes().empty());
  EXPECT_EQ(d.screen.FileDialogs().size(), 1u);
}

// Saves a valid query, adds two years to its file behind the program's back, and opens it. Open
// must name the years it cannot use and still go through with the others.
TEST_F(QueryFilesTest, OpenAnnouncesUnusableYearsAndTheUnitsMessages) {
  // A longitudinal query whose file lists a year before 1992 and one the data lack.
  definition::opgTypeAnal_InteractiveChange(*d.q, definition::kLongitudinalYear);
  Choose("tblvarbi", "v_name", "age26");
  Choose("tblyear", "cyear", "1996");
  Choose("tblyear", "cyear", "1997");
  Touched();
  d.screen.ChooseFile(PathIn("years.SQT"));
  cmdsaveasquery_Click(p());
  {
    // Values are appended in the file's field order, lchosen and then cyear. The block closes the
    // table, as Open needs the file for exclusive use.
    auto syt = engine::dbf::Table::Open(dir / "years.SYT", engine::dbf::OpenMode::kExclusive);
    const engine::Value y1990[] = {engine::Value::Logical(true), engine::Value::Text("1990")};
    const engine::Value y2050[] = {engine::Value::Logical(true), engine::Value::Text("2050")};
    syt->Append(y1990);
    syt->Append(y2050);
  }
  cmdnewquery_Click(p());
  d.screen.Clear();
  d.screen.ChooseFile(PathIn("years.SQT"));
  // Open over the theme screens takes them away: their lists are not the opened query's.
  d.q->s.variables_visible = d.q->s.subsubtheme_visible = true;
  // An arbitrary count that Open has to reset, so the 1 expected below cannot be a leftover.
  p().g.GNRecsFiltered = 4;
  cmdopenquery_Click(*d.q);
  EXPECT_FALSE(d.q->s.variables_visible || d.q->s.subsubtheme_visible);
  EXPECT_EQ(p().g.GNRecsFiltered, 1);
  EXPECT_EQ(d.screen.MessageCodes(), (Lines{"I00046", "I00003"}));
  const frame::ScriptedScreen::Shown& years =
      *std::find_if(d.screen.shown().begin(), d.screen.shown().end(),
                    [](const auto& m) { return m.code == "I00046"; });
  EXPECT_TRUE(years.text.ends_with(":  1990 2050 ")) << years.text;
  // Only the two added years are dropped; the years that were validly chosen stay.
  EXPECT_EQ(State().years, (Lines{"1996", "1997"}));
}

TEST_F(QueryFilesTest, ViewResultsTestsTheColumnsAndTheQueryInOrder) {
  int columns = 254, shown = 0;
  // The lambdas hold references, so setting `columns` to 255 later changes what these same steps
  // report, and `shown` counts over both halves of the test.
  const ViewResultsSteps steps{.column_count = [&] { return columns; },
                               .show_options = [&] { ++shown; }};
  frame::variableschosen(p());
  cmdviewresults_Click(p(), steps);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(d.screen.MessageCodes().empty());
  for (const char* key : {"mnuquery", "mnuview", "mnutables", "cmdquitsys", "cmdnewquery",
                          "cmdopenquery", "cmdrestrict", "cmdorderby", "cmdfind", "cmdpreview",
                          "cmdviewresults", "cmddatadir", "cmdbrowse"}) {
    EXPECT_FALSE(definition::CommandEnabled(p(), key)) << key;
  }

  // The first half left the commands disabled, so they are set up afresh before the refusal is
  // tested.
  frame::initmenuflags(p());
  frame::variableschosen(p());
  columns = 255;
  complete = false;
  cmdviewresults_Click(p(), steps);
  // Still 1 from the first half: the options were not shown again. Both messages are expected, so
  // too many columns does not keep the query itself from being tested.
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(d.screen.MessageCodes(), (Lines{"E00002", "I00004"}));
  EXPECT_TRUE(definition::CommandEnabled(p(), "cmdviewresults"));
  EXPECT_TRUE(definition::CommandEnabled(p(), "cmdquitsys"));
}

// --- the shell's runquery ---

TEST_F(QueryFilesTest, RunqueryRunsASavedQueryAsSubmitDoes) {
  Choose("tblvarbi", "v_name", "age26");
  Choose("tblyear", "cyear", "1996");
  Choose("tblyear", "cyear", "1997");
  AddWhere("   ", 1, "age26 more than 20");
  Touched();
  d.screen.ChooseFile(PathIn("shell.SQT"));
  cmdsaveasquery_Click(p());
  ASSERT_EQ(d.screen.MessageCodes(), Lines{"I00001"});
  // Copied out while the program still exists. The window set and the program are released next,
  // so that this process no longer holds tables when runquery opens them, and p() must not be used
  // after that.
  const std::string data = p().cdatadir;
  frame::ReleaseWindowSet(p());
  d.p.reset();

  test::TempDir scratch;
  // Usage errors name the form of the command.
  test::RunResult r = test::RunProgram({VELK_RUNQUERY, "--set", "nosuch=on"}, scratch.path());
  // A wrong option must end with status 2 and the usage text, before a query is run.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("usage: runquery"), std::string::npos);

  r = test::RunProgram({VELK_RUNQUERY, "--program", d.programdir.string(), "--data", data, "--set",
                        "writetxt=on", "--set", "keeptab=on", PathIn("shell.SQT")},
                       scratch.path());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("I00003"), std::string::npos) << r.out;
  // The result kept, its text data file and the listing written beside the query.
  ASSERT_TRUE(engine::fs::FileExists(dir / "shell.dbf")) << r.out;
  EXPECT_TRUE(engine::fs::FileExists(dir / "shell.DAT")) << r.out;
  EXPECT_TRUE(engine::fs::FileExists(dir / "shell.SQL")) << r.out;
  auto result = engine::dbf::Table::Open(dir / "shell.dbf", engine::dbf::OpenMode::kReadOnly);
  // Looked up by name and tested before use, since a negative index marks a missing field and must
  // not reach Get.
  const int age = result->FieldIndex("age26"), year = result->FieldIndex("year");
  ASSERT_GE(age, 0);
  ASSERT_GE(year, 0);
  // Without this an empty result would pass, as the loop below would check nothing.
  ASSERT_GT(result->RecordCount(), 0u);
  // Record numbers start at 1, so the last record is the count itself. Each row must satisfy both
  // the restriction, strictly more than 20, and the choice of years.
  for (uint32_t i = 1; i <= result->RecordCount(); ++i) {
    EXPECT_GT(frame::IntOf(result->Get(i, age)), 20);
    const engine::Value v = result->Get(i, year);
    // The year may be stored as text or as a number; both are brought to text so that one
    // comparison serves.
    const std::string y = v.is_text() ? frame::TextOf(v) : std::to_string(frame::IntOf(v));
    EXPECT_TRUE(y == "1996" || y == "1997") << y;
  }
}

}  // namespace
}  // namespace velk::queryfiles
