#include "queryfiles/getqueryname.h"

#include <gtest/gtest.h>

#include <ostream>

#include "queryfiles/testing/query_set_fixture.h"
#include "testing/case_name.h"

namespace velk::queryfiles {
namespace {

using Lines = std::vector<std::string>;
namespace sfs = std::filesystem;

// One pick in the dialog for a purpose: the file chosen (relative to the test's directory, or
// "TEMP/" for the temporary directory), the messages it gives, and whether it is accepted. A
// refused pick is followed by Cancel.
struct Pick {
  const char* purpose;
  const char* file;
  Lines messages;
  bool accepted;
  int answer = 0;  // to Q00010
};

// Shown as the case it is in test names.
void PrintTo(const Pick& c, std::ostream* os) { *os << std::string(c.purpose) + " " + c.file; }

class GetQueryName : public testing::QueryFilesTest, public ::testing::WithParamInterface<Pick> {
 protected:
  void SetUp() override {
    QueryFilesTest::SetUp();
    // A complete set "saved", an incomplete one "noindex", and an older set whose name holds a
    // hyphen.
    for (const char* base : {"saved", "noindex", "old-style"}) {
      for (const char* ext : {".SQT", ".SPT", ".SYT"}) Touch(dir / (std::string(base) + ext));
    }
    Touch(dir / "savedz.CDX");
    Touch(dir / "old-stylez.CDX");
    Touch(dir / "saved.dbf");
    Touch(dir / "savedz.CDXcopy");
    Touch(dir / "2004data.SQT");
  }
  static void Touch(const sfs::path& f) { std::ofstream(f).put('x'); }
};

TEST_P(GetQueryName, RefusesOrAcceptsAsTheRulesSay) {
  const Pick& c = GetParam();
  std::string file = c.file;
  if (file.starts_with("TEMP/")) {
    file = p().g.gcTempdir + file.substr(5);
  } else if (file.starts_with("LONG/")) {
    const sfs::path deep = dir / std::string(240, 'd');
    sfs::create_directories(deep);
    file = (deep / file.substr(5)).string();
  } else {
    file = PathIn(file);
  }
  const std::string querydir = p().g.gcQuerydir, name = p().g.gcfnamewithoutpath;
  d.screen.ChooseFile(file);
  if (c.answer != 0) d.screen.Answer(c.answer);
  if (!c.accepted) d.screen.ChooseFile(std::nullopt);
  getqueryname(p(), c.purpose);
  EXPECT_TRUE(d.screen.ScriptDone());
  EXPECT_EQ(d.screen.MessageCodes(), c.messages);
  const auto dialogs = d.screen.FileDialogs();
  ASSERT_FALSE(dialogs.empty());
  EXPECT_EQ(dialogs.front().start_dir, querydir);
  if (c.accepted) {
    EXPECT_EQ(p().g.gcnewquery, file);
    EXPECT_EQ(dialogs.size(), 1u);
  } else {
    EXPECT_TRUE(p().g.gcnewquery.empty());
    EXPECT_TRUE(p().g.Glprocerror);
    EXPECT_EQ(p().g.gcQuerydir, querydir);
    EXPECT_EQ(p().g.gcfnamewithoutpath, name);
    EXPECT_EQ(dialogs.size(), 2u);
  }
}

const Pick kPicks[] = {
    // The name rule, for every purpose but deletion.
    {"saveAs", "2004data.SQT", {"E00106"}, false},
    {"saveAs", "my query.SQT", {"E00106"}, false},
    {"saveAs", "a.b.SQT", {"E00106"}, false},
    {"saveAs", "a(b.SQT", {"E00106"}, false},
    {"saveAs", "o'k.SQT", {"E00106"}, false},
    {"saveAs", "caf\xE9.SQT", {"E00106"}, false},
    {"saveAs", "LONG/q.SQT", {"E00106"}, false},
    {"saveAs", "q_2004.SQT", {}, true},
    {"zip", "2004data.SQT", {"E00106"}, false},
    {"unzip", "my query.zip", {"E00106"}, false},
    {"open", "my query.SQT", {"E00106"}, false},
    {"delete", "2004data.SQT", {}, true},
    {"delete", "tblwhere.SQT", {"E00003"}, false},
    {"delete", "unsaved.SQT", {"I00036"}, false},
    // Sets of earlier versions open under their names.
    {"open", "old-style.SQT", {}, true},
    // Reserved names, whole and without regard to case.
    {"saveAs", "tblwhere.SQT", {"E00003"}, false},
    {"saveAs", "JOBSECT.SQT", {"E00003"}, false},
    {"saveAs", "job.SQT", {}, true},
    {"saveAs", "TblVarbi.SQT", {"E00003"}, false},
    {"saveAs", "tblparms.SQT", {"E00003"}, false},
    {"saveAs", "X1A5Z9Y1.SQT", {"E00003"}, false},
    {"saveAs", "x1asql.SQT", {"E00003"}, false},
    {"saveAs", "tmp3716.SQT", {"E00003"}, false},
    {"saveAs", "tblQuerylist.SQT", {"E00003"}, false},
    {"open", "loadcntl.SQT", {"E00003"}, false},
    // The purposes' own checks.
    {"saveAs", "TEMP/q.SQT", {"E00107"}, false},
    {"saveAs", "q.txt", {"I00037"}, false},
    {"saveAs", "saved.SQT", {"Q00010"}, false, frame::kAnswerNo},
    {"saveAs", "saved.sqt", {"Q00010"}, true, frame::kAnswerYes},
    {"open", "saved.SQT", {}, true},
    {"open", "noindex.SQT", {"I00036"}, false},
    {"open", "saved.dbf", {"I00037"}, false},
    {"zip", "noindex.SQT", {"I00036"}, false},
    {"zip", "saved.SQT", {}, true},
    {"unzip", "saved.SQT", {"I00049"}, false},
    {"unzip", "saved.ZIP", {}, true},
};

INSTANTIATE_TEST_SUITE_P(Picks, GetQueryName, ::testing::ValuesIn(kPicks),
                         [](const ::testing::TestParamInfo<Pick>& i) {
                           return velk::test::CaseName(std::to_string(i.index) + " " +
                                                       i.param.purpose + " " + i.param.file);
                         });

// A name refused by the name rules: the dialog opens again where the user was, the name typed
// still in its box.
TEST_F(GetQueryName, ARefusedNameReopensWhereTheUserWasWithTheName) {
  const sfs::path other = dir / "a.dir";
  sfs::create_directories(other);
  d.screen.ChooseFile((other / "my query.SQT").string());
  d.screen.ChooseFile(std::nullopt);
  getqueryname(p(), "saveAs");
  EXPECT_EQ(d.screen.MessageCodes(), Lines{"E00106"});
  const auto dialogs = d.screen.FileDialogs();
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[1].start_dir, (other / "").string());
  EXPECT_EQ(dialogs[1].file_name, "my query.SQT");
}

TEST_F(GetQueryName, AcceptedOpenNamesTheQueryAndARefusalElsewhereMovesTheNextStart) {
  const sfs::path other = dir / "a.dir";
  sfs::create_directories(other);
  // A refused pick in another directory (after the name rules passed): the next pass starts there.
  d.screen.ChooseFile((other / "q.txt").string());
  d.screen.ChooseFile(PathIn("saved.SQT"));
  getqueryname(p(), "open");
  const auto dialogs = d.screen.FileDialogs();
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[1].start_dir, (other / "").string());
  EXPECT_EQ(dialogs[0].prompt, "Open: ");
  EXPECT_EQ(dialogs[0].button, "Open");
  EXPECT_EQ(dialogs[0].types, Lines{"sqt"});

  const frame::Globals& g = p().g;
  const std::string base = PathIn("saved");
  EXPECT_EQ(g.gcQuerydir, (dir / "").string());
  EXPECT_EQ(g.gcquerytbl, base);
  EXPECT_EQ(g.gcvarbitbl, base + ".SQT");
  EXPECT_EQ(g.gcfnamewithoutpath, "saved");
  EXPECT_EQ(g.gcparmtbl, base + ".SPT");
  EXPECT_EQ(g.gcyeartbl, base + ".SYT");
  EXPECT_EQ(g.gcwheretbl, base + ".SRT");
  EXPECT_EQ(g.gcordbytbl, base + ".SOT");
  EXPECT_EQ(g.gcsqlfile, base + ".SQL");
  EXPECT_EQ(g.gctxtfile, base + ".DAT");
  EXPECT_FALSE(g.Glprocerror);
  EXPECT_EQ(d.q->s.properties["frmsubtheme.caption"], "VELK Data Retrieval System: saved");
}

TEST_F(GetQueryName, DeleteLeavesTheQueryOnScreenNamed) {
  const std::string wheretbl = p().g.gcwheretbl;
  d.screen.ChooseFile(PathIn("saved.SQT"));
  getqueryname(p(), "delete");
  EXPECT_EQ(p().g.gcfnamewithoutpath, "saved");
  EXPECT_EQ(p().g.gcwheretbl, wheretbl);
  EXPECT_NE(d.q->s.properties["frmsubtheme.caption"], "VELK Data Retrieval System: saved");
}

}  // namespace
}  // namespace velk::queryfiles
