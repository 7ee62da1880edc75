#include "definition/themes.h"

#include <gtest/gtest.h>

#include <functional>

#include "definition/commands.h"
#include "definition/find.h"
#include "definition/newquery.h"
#include "definition/testing/demo.h"
#include "definition/unit_type.h"
#include "definition/variables.h"
#include "frame/enabling.h"

namespace velk::definition {
namespace {

using testing::DemoProgram;
using Strings = std::vector<std::string>;

struct Screens {
  explicit Screens(const char* unit = "01", int type = kCrossSectional) {
    d.Start();
    if (type != kCrossSectional) opgTypeAnal_InteractiveChange(*d.q, type);
    auto units = d.Column("tblanaly", "cunitanno", false);
    CboUnitanal_DropDown(*d.q);
    CboUnitanal_Click(
        *d.q, static_cast<int>(std::find(units.begin(), units.end(), unit) - units.begin()) + 1);
    d.screen.Clear();
  }
  void Theme(const char* code, bool on = true) {
    d.Tick("tbltheme", "ct_code", code, on);
    GrdTheme_Click(*d.q);
  }
  void Subtheme(const char* code, bool on = true) {
    d.Tick("tblsthem", "ct_code", code, on);
    GrdSubtheme_Click(*d.q);
  }
  void Subsubtheme(const char* code, bool on = true) {
    d.Tick("tblssthm", "ct_code", code, on);
    GrdSubsubtheme_Click(*d.q);
  }
  Strings Listed(const char* alias) { return d.Column(alias, "ct_code", false); }
  Strings Ticked(const char* alias) { return d.Where(alias, "lchosen", "ct_code"); }
  Strings Variables() { return d.Column("tblvarbi", "v_name", false); }
  bool OpenAndNew() {
    bool o = CommandEnabled(*d.p, "cmdopenquery"), n = CommandEnabled(*d.p, "cmdnewquery");
    EXPECT_EQ(o, n);
    return o;
  }
  DemoProgram d;
};

TEST(ThemeGrid, OneThemeAtATimeListsItsOfferedSubthemes) {
  Screens s;
  s.Theme("05000");
  EXPECT_EQ(s.d.p->g.GCThemeCt_code, "05000");
  EXPECT_TRUE(s.d.q->s.subtheme_grid_visible);
  EXPECT_EQ(s.Listed("tblsthem"), (Strings{"05300", "05400"}));  // not 05500, 05600 (units 03, 04)
  s.Subtheme("05300");

  s.Theme("03000");
  EXPECT_EQ(s.Ticked("tbltheme"), Strings{"03000"});
  EXPECT_EQ(s.Listed("tblsthem"), Strings{"03100"});
  s.d.p->session.Area("tblsthem").SetFilter("");
  EXPECT_TRUE(s.Ticked("tblsthem").empty());
}

TEST(ThemeGrid, UntickingTheThemeOnlyHidesTheSubthemes) {
  Screens s;
  s.Theme("02000");
  s.Subtheme("02100");
  s.Theme("02000", false);
  EXPECT_FALSE(s.d.q->s.subtheme_grid_visible);
  EXPECT_EQ(s.Ticked("tblsthem"), Strings{"02100"});
  EXPECT_EQ(s.d.p->g.GCThemeCt_code, "02000");
  EXPECT_TRUE(s.d.q->s.variables_visible);
  s.Theme("02000");
  EXPECT_TRUE(s.Ticked("tblsthem").empty());
}

TEST(SubthemeGrid, LeadsToTheVariablesOrToTheSubsubthemes) {
  Screens s;
  s.Theme("02000");
  // Exactly one offered sub sub theme: ticked, its variables listed.
  s.Subtheme("02200");
  EXPECT_EQ(s.d.p->g.GNRecsFiltered, 1);
  EXPECT_EQ(s.Ticked("tblssthm"), Strings{"02210"});
  EXPECT_EQ(s.d.p->g.GCSubSubThemeCt_Code, "02210");
  EXPECT_FALSE(s.d.q->s.subsubtheme_visible);
  EXPECT_TRUE(s.d.q->s.variables_visible);
  EXPECT_EQ(s.d.p->g.gcfrmvariables, "default");
  EXPECT_FALSE(s.OpenAndNew());
  for (const auto& v : s.Variables()) EXPECT_TRUE(v.ends_with("21") || v.ends_with("99")) << v;

  // Two or more: the sub sub theme screen, none ticked though one was before.
  s.Theme("03000");
  s.Subtheme("03100");
  EXPECT_EQ(s.d.p->g.GNRecsFiltered, 4);
  EXPECT_TRUE(s.d.q->s.subsubtheme_visible);
  EXPECT_TRUE(s.Ticked("tblssthm").empty());
  s.Subsubtheme("03120");
  EXPECT_EQ(s.d.p->g.GCSubSubThemeCt_Code, "03120");
  EXPECT_FALSE(s.Variables().empty());
  for (const auto& v : s.Variables()) EXPECT_TRUE(v.ends_with("24")) << v;  // dec31cf

  s.d.q->s.subsubtheme_visible = false;
  s.Subtheme("03100");
  EXPECT_TRUE(s.d.q->s.subsubtheme_visible);
  EXPECT_TRUE(s.Ticked("tblssthm").empty());

  // Unticking the sub sub theme goes back to the query screen; the list keeps its limit.
  s.Subsubtheme("03110");
  const Strings listed = s.Variables();
  s.Subsubtheme("03110", false);
  EXPECT_FALSE(s.d.q->s.subsubtheme_visible);
  EXPECT_TRUE(s.OpenAndNew());
  EXPECT_EQ(s.Variables(), listed);
}

TEST(SubthemeGrid, TheHouseholdUnitSeesTwoSubsubthemes) {
  Screens s("11");
  s.Theme("03000");
  s.Subtheme("03100");
  EXPECT_EQ(s.Listed("tblssthm"), (Strings{"03130", "03140"}));
}

TEST(SubthemeGrid, IdentifiersLeaveOutYearAndTheUnitsKeys) {
  struct Case {
    const char* unit;
    Strings left_out;
  };
  for (const Case& c :
       {Case{"01", {"year", "personid"}}, Case{"03", {"year", "personid", "jobid", "abscid"}},
        Case{"11", {"year", "hhldid"}}}) {
    Screens s(c.unit);
    s.Theme("01000");
    s.Subtheme("01100");
    Strings listed = s.Variables();
    for (const auto& name : c.left_out) {
      EXPECT_EQ(std::count(listed.begin(), listed.end(), name), 0) << c.unit << " " << name;
    }
    // Names that only begin with a key's name stay.
    for (const char* name : {"year99", "year26"}) {
      EXPECT_EQ(std::count(listed.begin(), listed.end(), name), 1) << c.unit << " " << name;
    }
  }
}

TEST(SubthemeGrid, JobCharacteristicsAreThoseOfTheMainJob) {
  struct Case {
    const char* unit;
    int type;
    bool notice;
  };
  for (const Case& c : {Case{"01", kCrossSectional, true}, Case{"01", kLongitudinalYear, true},
                        Case{"07", kCrossSectional, true}, Case{"02", kCrossSectional, false}}) {
    Screens s(c.unit, c.type);
    s.Theme("05000");
    s.Subtheme("05400");
    EXPECT_EQ(s.d.screen.MessageCodes(), c.notice ? Strings{"I00054"} : Strings{})
        << c.unit << " " << c.type;
  }
}

TEST(SubthemeGrid, UntickingTheSubthemeChangesNothing) {
  Screens s;
  s.Theme("02000");
  s.Subtheme("02100");
  const Strings listed = s.Variables();
  s.Subtheme("02100", false);
  EXPECT_TRUE(s.d.q->s.variables_visible);
  EXPECT_EQ(s.Variables(), listed);
  EXPECT_EQ(s.d.p->g.GCSubthemeCT_Code, "02100");
}

TEST(QueryScreen, TheFirstFocusRunsTheRegistryCheckOnce) {
  Screens s;
  ASSERT_TRUE(s.d.p->g.glQueryregister);
  int checks = 0;
  s.d.p->services.queryregister = [&] {
    ++checks;
    // The status window stands while the check runs.
    EXPECT_TRUE(s.d.screen.StatusVisible());
  };
  s.d.p->screen.PlaceStatus({.auto_center = false, .top = 275, .left = 163});
  DisableCommand(*s.d.p, "cmdopenquery");
  FrmSubtheme_GotFocus(*s.d.q);
  const auto& shown = s.d.screen.shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].kind, frame::ScriptedScreen::Kind::kStatus);
  EXPECT_EQ(shown[0].title, "System Message 00048");
  EXPECT_EQ(shown[1].kind, frame::ScriptedScreen::Kind::kHideStatus);
  EXPECT_TRUE(s.d.screen.placement().auto_center);
  EXPECT_FALSE(s.d.p->g.glQueryregister);
  EXPECT_TRUE(s.OpenAndNew());

  s.d.screen.Clear();
  FrmSubtheme_GotFocus(*s.d.q);
  EXPECT_TRUE(s.d.screen.shown().empty());
  EXPECT_EQ(checks, 1);
}

TEST(QueryScreen, LosingTheFocusNamesTheScreenToReturnTo) {
  Screens s;
  FrmSubtheme_LostFocus(*s.d.q);
  EXPECT_EQ(s.d.p->g.gcwherefrom, "FrmSubtheme");
  FrmSubsubtheme_LostFocus(*s.d.q);
  EXPECT_EQ(s.d.p->g.gcwherefrom, "FrmSubsubtheme");
}

TEST(QueryScreen, SubmitRunsViewResults) {
  Screens s;
  int runs = 0;
  s.d.p->commands.SetClick("cmdviewresults", [&] { ++runs; });
  cmdSubmit_Click(*s.d.q);
  EXPECT_EQ(runs, 1);
}

// The query screen's activation gives Open and New back only while nothing else holds them: not
// during a run or a dialog (the Query pad off), the Query Wizard (the forms off), nor over the
// variables screen or the Find box.
TEST(QueryScreen, ActivationGivesBackNothingAnotherScreenOrARunTookAway) {
  struct Case {
    const char* name;
    std::function<void(Screens&)> hold;
    bool given_back;
  };
  const Case cases[] = {
      {"query screen in use", [](Screens&) {}, true},
      {"a run or a dialog", [](Screens& s) { DisableCommand(*s.d.p, "mnuquery"); }, false},
      {"the Query Wizard", [](Screens& s) { frame::disableforms(*s.d.p); }, false},
      {"the variables screen", [](Screens& s) { s.d.q->s.variables_visible = true; }, false},
      {"the Find box", [](Screens& s) { s.d.q->s.find.visible = true; }, false},
  };
  for (const Case& c : cases) {
    Screens s;
    FrmSubtheme_GotFocus(*s.d.q);  // the first focus's registry check out of the way
    DisableCommand(*s.d.p, "cmdopenquery");
    DisableCommand(*s.d.p, "cmdnewquery");
    c.hold(s);
    FrmSubtheme_GotFocus(*s.d.q);
    EXPECT_EQ(s.OpenAndNew(), c.given_back) << c.name;
  }
  // While the run's commands work, losing the focus leaves the screen the run returns to.
  Screens s;
  s.d.p->g.gcwherefrom = "FrmVariables";
  s.d.p->escape.armed = true;
  FrmSubtheme_LostFocus(*s.d.q);
  FrmSubsubtheme_LostFocus(*s.d.q);
  EXPECT_EQ(s.d.p->g.gcwherefrom, "FrmVariables");
}

// New (and every reset of the query) takes the variables screen and the sub sub theme screen
// away: their lists no longer belong to the query, and nothing leads back to them.
TEST(QueryScreen, ANewQueryLeavesNoThemeScreenBehind) {
  Screens s;
  s.Theme("03000");
  s.Subtheme("03100");
  s.Subsubtheme("03110");
  ASSERT_TRUE(s.d.q->s.variables_visible);
  ASSERT_EQ(s.d.p->g.GNRecsFiltered, 4);
  newquery(*s.d.q, "CMDNEWQUERY");
  EXPECT_FALSE(s.d.q->s.variables_visible);
  EXPECT_FALSE(s.d.q->s.subsubtheme_visible);
  EXPECT_EQ(s.d.p->g.gcwherefrom, "FrmSubtheme");
  // Selected Variables and its OK afterwards come back to the query screen alone.
  engine::WorkArea& vars = s.d.p->session.Area("tblvarbi");
  vars.GoTop();
  vars.Replace("lchosen", engine::Value::Logical(true));
  frame::variableschosen(*s.d.p);
  s.d.screen.Answer(frame::kAnswerOk);  // I00059
  cmdpreview_Click(*s.d.q);
  ASSERT_TRUE(s.d.q->s.variables_visible);
  FrmVariables_cmdOK_Click(*s.d.q);
  EXPECT_FALSE(s.d.q->s.variables_visible);
  EXPECT_FALSE(s.d.q->s.subsubtheme_visible);
}

// The end of a run shows the screen the user came from, through the hook the frame calls.
TEST(ShowWherefrom, ShowsTheScreenTheRunCameFrom) {
  {
    Screens s;
    s.d.p->g.gcwherefrom = "FrmVariables";
    s.d.p->g.glQueryrun = true;  // set by the run: the screen skips its set-up
    s.d.p->screen.ShowStatus("", "working");
    s.d.p->services.show_wherefrom();
    EXPECT_TRUE(s.d.q->s.variables_visible);
    EXPECT_FALSE(s.d.p->screen.StatusVisible());  // the run's last progress text goes
    EXPECT_FALSE(s.d.p->g.glQueryrun);
    EXPECT_EQ(s.d.p->g.gcwherefrom, "FrmVariables");
    EXPECT_FALSE(s.OpenAndNew());
  }
  {
    Screens s;
    s.d.p->g.gcwherefrom = "FrmSubsubtheme";
    s.d.p->services.show_wherefrom();
    EXPECT_TRUE(s.d.q->s.subsubtheme_visible);
  }
  for (const char* from : {"FrmSubtheme", ""}) {
    Screens s;
    s.d.q->s.subsubtheme_visible = true;
    s.d.p->screen.ShowStatus("", "working");
    frame::disabletoolbutton(*s.d.p, "cmdopenquery");
    frame::disabletoolbutton(*s.d.p, "cmdnewquery");
    s.d.p->g.gcwherefrom = from;
    s.d.p->services.show_wherefrom();
    EXPECT_FALSE(s.d.q->s.subsubtheme_visible) << from;
    EXPECT_FALSE(s.d.p->screen.StatusVisible()) << from;
    EXPECT_TRUE(s.OpenAndNew()) << from;
  }
}

}  // namespace
}  // namespace velk::definition
