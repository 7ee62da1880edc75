#include "definition/variables.h"

#include <gtest/gtest.h>

#include "definition/commands.h"
#include "definition/testing/query.h"
#include "definition/themes.h"
#include "frame/guards.h"

namespace velk::definition {
namespace {

using testing::Query;
using Strings = std::vector<std::string>;

struct Screen : Query {
  explicit Screen(int type = kCrossSectional, const char* unit = "01") : Query(type, unit) {}
  // A click on the variable's box, as the grid makes it: pointer moved, lchosen written.
  bool Click(const char* name, bool on) {
    engine::WorkArea& vars = d.p->session.Area("tblvarbi");
    const std::string filter = vars.filter();
    vars.SetFilter("");
    d.Tick("tblvarbi", "v_name", name, on);
    const uint32_t at = vars.Recno();
    vars.SetFilter(filter);
    vars.Go(at);
    grdvariables_Click(*d.q);
    vars.Go(at);
    return LogicalOf(vars);
  }
  static bool LogicalOf(engine::WorkArea& v) {
    engine::Value x = v.Get("lchosen");
    return x.is_logical() && x.logical();
  }
  bool On(const char* key) { return CommandEnabled(*d.p, key); }
  void Walk(const char* theme, const char* subtheme) {
    d.Tick("tbltheme", "ct_code", theme, true);
    GrdTheme_Click(*d.q);
    d.Tick("tblsthem", "ct_code", subtheme, true);
    GrdSubtheme_Click(*d.q);
  }
};

TEST(VariablesScreen, OpenedByTheThemeGridsAndPrevious) {
  Screen s;
  s.Walk("02000", "02100");
  EXPECT_TRUE(s.d.q->s.variables_visible);
  EXPECT_EQ(s.d.p->g.gcwherefrom, "FrmSubtheme");
  EXPECT_EQ(s.d.p->g.gcfrmvariables, "default");
  EXPECT_FALSE(s.On("cmdopenquery") || s.On("cmdnewquery"));
  FrmVariables_LostFocus(*s.d.q);
  EXPECT_EQ(s.d.p->g.gcwherefrom, "FrmVariables");

  // Shown again from itself in its default listing: back to the sub theme's list.
  s.d.p->session.Area("tblvarbi").SetFilter("lchosen");
  FrmVariables_Show(*s.d.q, "frmvariables");
  EXPECT_EQ(s.d.Column("tblvarbi", "ct_code", false).front(), "02100");

  FrmVariables_CmdPrevious_Click(*s.d.q);
  EXPECT_FALSE(s.d.q->s.variables_visible);
  EXPECT_FALSE(s.d.q->s.subsubtheme_visible);
  EXPECT_TRUE(s.On("cmdopenquery") && s.On("cmdnewquery"));

  // From a sub theme with several sub sub themes, Previous leads to their screen.
  s.Walk("03000", "03100");
  s.d.Tick("tblssthm", "ct_code", "03110", true);
  GrdSubsubtheme_Click(*s.d.q);
  EXPECT_EQ(s.d.p->g.gcwherefrom, "FrmSubsubtheme");
  FrmVariables_CmdPrevious_Click(*s.d.q);
  EXPECT_TRUE(s.d.q->s.subsubtheme_visible);
  EXPECT_FALSE(s.On("cmdopenquery"));
}

TEST(VariablesScreen, TheColumnLimit) {
  {
    Screen s;  // cross-sectional person query: 3 system columns
    s.AddChosenVariables(250, "person");
    EXPECT_TRUE(s.Click("age26", true));  // 254
    EXPECT_TRUE(s.d.screen.MessageCodes().empty());
    EXPECT_FALSE(s.Click("sex26", true));  // 255
    EXPECT_EQ(s.d.screen.MessageCodes(), Strings{"E00002"});
  }
  {
    Screen s(kLongitudinalYear);  // two years: a year-dependent variable counts two
    s.Years({"1996", "1997"});
    s.AddChosenVariables(125, "dec31m");   // 250 + personid + weight
    EXPECT_TRUE(s.Click("sex21", true));   // 253
    EXPECT_FALSE(s.Click("age26", true));  // 255
    EXPECT_TRUE(s.Click("wave21", true));  // year-independent: 254
    EXPECT_EQ(s.d.screen.MessageCodes(), Strings{"E00002"});
  }
}

TEST(VariablesScreen, CommandsFollowTheTicks) {
  Screen s;
  s.Years({"1996"});
  EXPECT_TRUE(s.Click("age26", true));
  for (const char* k : {"cmdsavequery", "cmdsaveasquery", "cmdrestrict", "cmdorderby",
                        "cmdviewresults", "cmdpreview", "mnuview"}) {
    EXPECT_TRUE(s.On(k)) << k;
  }
  EXPECT_FALSE(s.On("mnuimport"));

  s.Restriction("age26 equals 5");  // used in a restriction: stays, commands as they were
  EXPECT_TRUE(s.Click("age26", false));
  EXPECT_EQ(s.d.screen.MessageCodes(), Strings{"I00020"});
  EXPECT_TRUE(s.On("cmdviewresults"));

  s.d.p->session.Area("tblwhere").Zap();
  s.SortKey("age26");
  s.d.Tick("tblvarbi", "v_name", "age26", true);
  s.d.p->session.Area("tblvarbi").Replace("lorderby", engine::Value::Logical(true));
  s.d.screen.Answer(frame::kAnswerOk);
  EXPECT_FALSE(s.Click("age26", false));  // W00001 OK: leaves, sort key and lorderby go
  EXPECT_TRUE(s.d.Column("tblordby", "cname").empty());
  EXPECT_EQ(s.d.Where("tblvarbi", "lorderby", "v_name"), Strings{});
  for (const char* k : {"cmdsavequery", "cmdsaveasquery", "cmdrestrict", "cmdorderby",
                        "cmdviewresults", "cmdpreview"}) {
    EXPECT_FALSE(s.On(k)) << k;
  }
  EXPECT_TRUE(s.On("cmdopenquery") && s.On("cmdnewquery") && s.On("mnuimport"));
}

TEST(VariablesScreen, LongitudinalWithoutYearsKeepsRestrictAndOrderOff) {
  Screen s(kLongitudinalYear);
  EXPECT_TRUE(s.Click("age26", true));
  EXPECT_TRUE(s.On("cmdviewresults"));
  EXPECT_FALSE(s.On("cmdrestrict") || s.On("cmdorderby"));
}

TEST(VariablesScreen, SearchListingJudgesTheUnitsOffer) {
  Screen s;
  s.d.p->services.find_visible = [] { return true; };
  EXPECT_FALSE(s.Click("absrs30", true));  // job absences: not for persons
  EXPECT_FALSE(s.Click("year", true));
  EXPECT_EQ(s.d.screen.MessageCodes(), (Strings{"I00026", "I00026"}));
  EXPECT_FALSE(s.On("cmdviewresults"));  // the Find box switches the commands when it closes
  EXPECT_TRUE(s.Click("hrswk28", true));
  EXPECT_FALSE(s.On("cmdviewresults"));
}

// The identifiers' list offers every table's identifier; one of a table below the unit is not
// taken, in the identifiers' own listing too: it would repeat each person once per row.
TEST(VariablesScreen, AnIdentifierOfATableBelowTheUnitIsNotTaken) {
  Screen s;
  s.Years({"1996"});
  EXPECT_FALSE(s.Click("relatvid", true));
  EXPECT_FALSE(s.Click("jobid", true));  // a person's jobs, without a labour variable
  EXPECT_EQ(s.d.screen.MessageCodes(), (Strings{"I00026", "I00026"}));
  EXPECT_TRUE(s.Click("familyid", true));  // the person's one family
  EXPECT_TRUE(s.Click("hrswk28", true));   // a labour variable: the main job, one per person
  EXPECT_TRUE(s.Click("jobid", true));
  Screen jobs(kCrossSectional, "02");
  jobs.Years({"1996"});
  EXPECT_TRUE(jobs.Click("personid", true));  // above the job
}

TEST(VariablesScreen, SelectedListingCancelChoosesAgain) {
  Screen s;
  s.Years({"1996"});
  s.Walk("02000", "02100");
  s.Click("age26", true);
  s.Click("sex26", true);
  s.SortKey("sex26");
  // What the Selected Variables command does before and after Show.
  engine::WorkArea& vars = s.d.p->session.Area("tblvarbi");
  const std::string theme_filter = vars.filter();
  s.d.p->session.Select("tblvarbi");
  frame::recordcurrentdbf(*s.d.p, "nvarselectselect", "nvarselectrecord", "cvarselectfilter");
  s.d.p->g.GaCurrVariables = {"age26", "sex26"};
  vars.SetFilter("lchosen");
  s.d.q->s.variables_previous = false;
  s.d.q->s.variables_ok_cancel = true;
  FrmVariables_Show(*s.d.q, "FrmVariables");
  s.d.p->g.gcfrmvariables = "selected";
  EXPECT_EQ(s.d.Column("tblvarbi", "v_name", false), (Strings{"age26", "sex26"}));

  s.d.screen.Answer(frame::kAnswerOk);
  s.Click("sex26", false);
  s.Click("age26", false);
  EXPECT_FALSE(s.On("cmdviewresults"));
  FrmVariables_cmdCancel_Click(*s.d.q);
  EXPECT_EQ(s.d.Where("tblvarbi", "lchosen", "v_name"), (Strings{"age26", "sex26"}));
  EXPECT_TRUE(s.d.Column("tblordby", "cname").empty());  // the sort key stays removed
  EXPECT_TRUE(s.On("cmdviewresults"));
  EXPECT_FALSE(s.On("mnuimport"));
  EXPECT_EQ(vars.filter(), theme_filter);
  EXPECT_TRUE(s.d.q->s.variables_previous && !s.d.q->s.variables_ok_cancel);
  EXPECT_EQ(s.d.p->g.gcfrmvariables, "default");
  EXPECT_EQ(s.d.p->g.GaCurrVariables, Strings{""});
  EXPECT_EQ(s.d.q->s.properties["frmvariables.caption"], "Variables: NEW QUERY");
  EXPECT_FALSE(s.d.q->s.variables_visible);
}

TEST(VariablesScreen, DetailsOfTheCurrentVariable) {
  Screen s;
  s.d.GoTo("tblvarbi", "v_name", "sex26");
  const VariableDetails d = CurrentVariable(*s.d.q);
  EXPECT_EQ(d.type, "Character");
  EXPECT_FALSE(d.description.empty());
  EXPECT_FALSE(d.length.empty());
  EXPECT_GE(d.codes.size(), 2u);
  s.d.GoTo("tblvarbi", "v_name", "personid");  // no code set
  EXPECT_TRUE(CurrentVariable(*s.d.q).codes.empty());
}

}  // namespace
}  // namespace velk::definition
