#include "definition/newquery.h"

#include <gtest/gtest.h>

#include <ostream>

#include "definition/commands.h"
#include "definition/testing/demo.h"
#include "definition/unit_type.h"
#include "definition/years.h"

namespace velk::definition {
namespace {

using testing::DemoProgram;

const std::vector<std::string> kQueryOff = {"cmdsavequery", "cmdsaveasquery", "cmdrestrict",
                                            "cmdorderby",   "cmdviewresults", "cmdpreview"};
const std::vector<std::string> kQueryOn = {"cmdopenquery", "cmdnewquery", "mnuimport"};

void ExpectCommandsOfANewQuery(const frame::Program& p) {
  for (const auto& k : kQueryOff) EXPECT_FALSE(CommandEnabled(p, k)) << k;
  for (const auto& k : kQueryOn) EXPECT_TRUE(CommandEnabled(p, k)) << k;
  EXPECT_FALSE(p.save_button_enabled);
}

// Everything a query holds, set by hand as screens and dialogs would leave it.
void Dirty(DemoProgram& d) {
  frame::Program& p = *d.p;
  p.g.gcWeight = "ilgwt26";
  p.g.glSortvar = false;
  p.g.glOutofscope = true;
  p.g.glNewquery = false;
  p.g.gcwheretbl = "x.srt";
  p.g.gctxtfile = "x.dat";
  p.g.gcfnamewithoutpath = "MYQUERY";
  p.g.gnVariablecaption = 3;
  d.Tick("tblvarbi", "v_name", "age26", true);
  d.p->session.Area("tblvarbi").Replace("nsequence", engine::Value::Int(1));
  d.p->session.Area("tblvarbi").Replace("lorderby", engine::Value::Logical(true));
  d.Tick("tblyear", "cyear", "1996", true);
  d.Tick("tbltheme", "ct_code", "02000", true);
  d.Tick("tblsthem", "ct_code", "02100", true);
  engine::WorkArea& w = p.session.Area("tblwhere");
  for (const char* line : {"age26 equals 5", "sex26 equals 1"}) {
    w.AppendBlank();
    w.Replace("cwhereline", engine::Value::Text(line));
  }
  w.Delete();  // a removed restriction stays as a row marked deleted
  engine::WorkArea& o = p.session.Area("tblordby");
  o.AppendBlank();
  o.Replace("cname", engine::Value::Text("age26"));
  Changed(p, true);
  EnableCommand(p, "cmdviewresults");
  DisableCommand(p, "mnuimport");
}

TEST(NewQuery, TheStartOpensOnANewCrossSectionalQuery) {
  DemoProgram d;
  d.Start();
  frame::Program& p = *d.p;
  EXPECT_EQ(d.Where("tblanaly", "lchosen", "cunitanno"), std::vector<std::string>{"01"});
  EXPECT_EQ(p.session.Area("tblanaly").filter(), "lcross");
  EXPECT_EQ(p.session.Area("tbltheme").filter(), "");
  EXPECT_EQ(d.q->s.unit_item, 1);
  EXPECT_EQ(d.q->s.type_value, kCrossSectional);
  EXPECT_FALSE(d.q->s.subtheme_grid_visible);
  EXPECT_EQ(p.g.gcfnamewithoutpath, "NEW QUERY");
  EXPECT_EQ(Property(*d.q, "FrmSubtheme.Caption"), "VELK Data Retrieval System: NEW QUERY");
  EXPECT_EQ(Property(*d.q, "FrmSubsubtheme.Caption"), "Sub Sub Theme: NEW QUERY");
  EXPECT_EQ(Property(*d.q, "FrmSubtheme.lblyear.Caption"), "Reference years 1990-2004");
  EXPECT_TRUE(p.g.glNewquery);
  ExpectCommandsOfANewQuery(p);
}

TEST(NewQuery, FrenchNamesTheQueryInFrench) {
  DemoProgram d({.language = "F"});
  d.Start();
  EXPECT_EQ(d.p->g.gcfnamewithoutpath, "NOUVELLE REQU\xCATE");
  EXPECT_EQ(Property(*d.q, "FrmSubtheme.Caption"),
            "Syst\xE8me d'extraction de donn\xE9"
            "es de l'TAVO: NOUVELLE REQU\xCATE");
  EXPECT_EQ(Property(*d.q, "FrmSubsubtheme.Caption"), "Sous Sous Th\xE8me: NOUVELLE REQU\xCATE");
}

struct CallerCase {
  const char* origin;
  bool units_untouched;  // tblanaly and the combo left as the caller set them
  bool theme_filter_kept;
};

// Shown as the case it is in test names.
void PrintTo(const CallerCase& c, std::ostream* os) { *os << c.origin; }

class NewQueryCaller : public ::testing::TestWithParam<CallerCase> {};

TEST_P(NewQueryCaller, ResetsEverythingTheQueryHeld) {
  const CallerCase& c = GetParam();
  DemoProgram d;
  d.Start();
  frame::Program& p = *d.p;
  // The second unit is chosen and shown, the themes limited to those offered to it.
  d.Tick("tblanaly", "cunitanno", "01", false);
  d.Tick("tblanaly", "cunitanno", "02", true);
  d.q->s.unit_item = 2;
  p.session.Area("tbltheme").SetFilter("LUAnaly02");
  Dirty(d);
  // The current table keeps its filter and row through the reset.
  engine::WorkArea& wgt = p.session.Area("tblwgt");
  wgt.SetFilter("RECNO() > 1");
  wgt.Go(3);
  p.session.Select("tblwgt");

  newquery(*d.q, c.origin);

  EXPECT_EQ(d.Where("tblanaly", "lchosen", "cunitanno"),
            std::vector<std::string>{c.units_untouched ? "02" : "01"});
  EXPECT_EQ(d.q->s.unit_item, c.units_untouched ? 2 : 1);
  EXPECT_EQ(p.session.Area("tbltheme").filter(), c.theme_filter_kept ? "LUAnaly02" : "");
  for (const char* t : {"tbltheme", "tblsthem", "tblssthm", "tblyear", "tblPanel", "tblvarbi"}) {
    EXPECT_TRUE(d.Where(t, "lchosen", "lchosen").empty()) << t;
  }
  EXPECT_TRUE(d.Where("tblvarbi", "lorderby", "v_name").empty());
  for (const auto& n : d.Column("tblvarbi", "nsequence")) EXPECT_EQ(n, "0");
  EXPECT_EQ(p.session.Area("tblvarbi").filter(), "");
  EXPECT_EQ(p.session.Area("tblyear").filter(), "lvalid");
  EXPECT_EQ(p.session.Area("tblwhere").RecCount(), 0u);
  EXPECT_EQ(p.session.Area("tblordby").RecCount(), 0u);

  EXPECT_EQ(p.g.gcWeight, "default");
  EXPECT_TRUE(p.g.glSortvar);
  EXPECT_FALSE(p.g.glOutofscope);
  EXPECT_TRUE(p.g.glNewquery);
  EXPECT_EQ(p.g.gcwheretbl, "");
  EXPECT_EQ(p.g.gctxtfile, "");
  EXPECT_EQ(p.g.gcDataTable, "query table/system table");
  EXPECT_EQ(p.g.gcfnamewithoutpath, "NEW QUERY");
  EXPECT_EQ(p.g.gnVariablecaption, 1);
  EXPECT_FALSE(d.q->s.subtheme_grid_visible);
  ExpectCommandsOfANewQuery(p);

  EXPECT_EQ(p.session.current()->alias(), "tblwgt");
  EXPECT_EQ(wgt.filter(), "RECNO() > 1");
  EXPECT_EQ(wgt.Recno(), 3u);
  EXPECT_TRUE(d.screen.MessageCodes().empty());  // the reset asks nothing
}

INSTANTIATE_TEST_SUITE_P(Callers, NewQueryCaller,
                         ::testing::Values(CallerCase{"INIT", false, true},
                                           CallerCase{"CMDNEWQUERY", false, false},
                                           CallerCase{"OPGTYPEANAL", false, true},
                                           CallerCase{"UNITANAL", true, true}),
                         [](const auto& row) { return std::string(row.param.origin); });

TEST(NewQuery, APanelQueryStaysAPanelQueryAndTwoResetsEqualOne) {
  DemoProgram d;
  d.Start();
  opgTypeAnal_InteractiveChange(*d.q, kLongitudinalPanel);
  d.Tick("tblPanel", "cPanel", "2 (1996-2001)", true);
  Grdyear_Click(*d.q);
  ASSERT_EQ(d.p->g.gcPanel, "2");

  newquery(*d.q, "CMDNEWQUERY");
  EXPECT_TRUE(d.p->g.gllongitudinal);
  EXPECT_EQ(d.p->g.gcPanel, "2");  // the type of analysis is the caller's to set
  EXPECT_EQ(d.q->s.year_grid, YearGrid::kPanels);
  EXPECT_TRUE(d.Where("tblPanel", "lchosen", "cPanel").empty());
  // A longitudinal query's first unit is the first with llong.
  EXPECT_EQ(d.p->session.Area("tblanaly").filter(), "llong");

  const auto units = d.Column("tblanaly", "lchosen");
  const auto years = d.Column("tblyear", "lvalid", false);
  const auto state = d.q->s.properties;
  newquery(*d.q, "CMDNEWQUERY");
  EXPECT_EQ(d.Column("tblanaly", "lchosen"), units);
  EXPECT_EQ(d.Column("tblyear", "lvalid", false), years);
  EXPECT_EQ(d.q->s.properties, state);
  ExpectCommandsOfANewQuery(*d.p);
}

}  // namespace
}  // namespace velk::definition
