#include "definition/selection_rules.h"

#include <gtest/gtest.h>

#include "definition/query_screens.h"
#include "definition/testing/query.h"
#include "frame/text.h"

namespace velk::definition {
namespace {

using testing::Query;
using Strings = std::vector<std::string>;

struct Count {
  int columns = 0, variables = 0, years = 0;
};
Count Counted(Query& q) {
  Count c;
  variablecounter(*q.d.p, c.columns, c.variables, c.years);
  return c;
}

TEST(Lvarandyearchosen, FirstMissingPartIsTheOneMessage) {
  struct Case {
    int type;
    Strings variables, years;
    const char* message;  // nullptr: accepted
  };
  const Case cases[] = {
      {kCrossSectional, {}, {}, "I00002"},
      {kCrossSectional, {"age26"}, {}, "I00004"},
      {kCrossSectional, {"age26"}, {"1996"}, nullptr},
      {kLongitudinalYear, {}, {"1996"}, "I00002"},
      {kLongitudinalYear, {"age26"}, {}, "I00023"},
      {kLongitudinalYear, {"age26"}, {"1996"}, "I00023"},
      {kLongitudinalYear, {"age26"}, {"1996", "1997"}, nullptr},
  };
  for (const Case& c : cases) {
    Query q(c.type);
    q.Variables(c.variables);
    q.Years(c.years);
    q.d.p->session.Area("tblvarbi").SetFilter("ct_code = '053'");  // the list shows other themes
    const bool ok = lvarandyearchosen(*q.d.p);
    EXPECT_EQ(ok, c.message == nullptr);
    EXPECT_EQ(q.d.p->g.Glprocerror, c.message != nullptr);
    EXPECT_EQ(q.d.screen.MessageCodes(), c.message ? Strings{c.message} : Strings{});
    EXPECT_EQ(q.d.p->session.Area("tblvarbi").filter(), "ct_code = '053'");
  }
}

TEST(Variablecounter, WorkedExample) {
  // Longitudinal by years, person unit (loadcntl, one child key, given a unique id here), three
  // years, four variables: two year-dependent (one of them labour), two from the person table.
  Query q(kLongitudinalYear);
  {
    engine::WorkArea& t = q.d.p->session.Use("tbltable", {.alias = "tt", .select = false});
    for (t.GoTop(); !t.Eof(); t.Skip()) {
      if (t.Get("tablename").text().starts_with("loadcntl")) {
        t.Replace("uniqueid", engine::Value::Text("lcid"));
      }
    }
    q.d.p->session.Close("tt");
  }
  q.Years({"1996", "1997", "1998"});
  q.Variables({"age26", "lfsta28", "sex21", "bthyr21"});
  engine::WorkArea& vars = q.d.p->session.Area("tblvarbi");
  vars.SetFilter("ct_code = '021'");
  vars.GoTop();
  vars.Skip();
  const uint32_t at = vars.Recno();
  q.d.p->session.Select("tblwhere");

  const Count c = Counted(q);
  EXPECT_EQ(c.years, 3);
  EXPECT_EQ(c.variables, 8);  // 3 + 3 + 1 + 1
  EXPECT_EQ(c.columns, 14);   // and 1 key + 1 unique id + 1 weight + 3 main-job
  EXPECT_EQ(vars.filter(), "ct_code = '021'");
  EXPECT_EQ(vars.Recno(), at);
  EXPECT_EQ(q.d.p->session.current_number(), q.d.p->session.Area("tblwhere").number());
  EXPECT_FALSE(q.d.p->session.IsOpen("tbltablecount"));
  // Choosing the main job's identifier itself: no further columns for it.
  vars.SetFilter("");
  q.Variables({"mnjob28"});
  EXPECT_EQ(Counted(q).columns, 14 - 3 + 3);
}

TEST(Variablecounter, YearsAndTheColumnsTheRunAdds) {
  {  // Cross-sectional: one year however many, plus the year column; main job jobid.
    Query q(kCrossSectional);
    q.Years({"1996", "1997", "1998", "1999", "2000"});
    q.Variables({"age26", "lfsta28"});
    const Count c = Counted(q);
    EXPECT_EQ(c.years, 1);
    EXPECT_EQ(c.columns, 2 + 1 + 1 + 1 + 1);  // variables, personid, weight, year, jobid
  }
  {  // A family unit with a labour variable: personid and jobid.
    Query q(kCrossSectional, "07");
    q.Variables({"lfsta28"});
    EXPECT_EQ(Counted(q).columns, 1 + 1 + 1 + 1 + 2);
  }
  {  // No year yet counts two.
    Query q(kLongitudinalYear);
    q.Variables({"age26"});
    EXPECT_EQ(Counted(q).years, 2);
    EXPECT_EQ(Counted(q).columns, 2 + 1 + 1);
  }
  {  // A panel result has one weight column per year.
    Query q(kLongitudinalPanel);
    q.d.p->g.gcPanel = "3";
    q.Years({"1999", "2000", "2001", "2002", "2003", "2004"});
    q.Variables({"age26", "sex21"});
    EXPECT_EQ(Counted(q).columns, 6 + 1 + 1 + 6);
  }
  {  // Marital status history: the run takes every valid year up to the latest chosen one.
    Query q(kLongitudinalYear, "05");
    q.Years({"1996", "1998"});
    q.Variables({"msst41", "age26"});
    const Count c = Counted(q);
    EXPECT_EQ(c.years, 7);                // 1992 to 1998
    EXPECT_EQ(c.columns, 1 + 7 + 2 + 1);  // personid, marid, weight
  }
}

TEST(Variablecounter, TheLimitInBothTypes) {
  {  // Cross-sectional person query: personid, weight and year besides the variables.
    Query q(kCrossSectional);
    q.Years({"1996"});
    q.AddChosenVariables(251, "person");
    EXPECT_EQ(Counted(q).columns, 254);
    q.Variables({"age26"});
    EXPECT_EQ(Counted(q).columns, 255);
  }
  {  // Longitudinal, two years: each year-dependent variable two columns.
    Query q(kLongitudinalYear);
    q.Years({"1996", "1997"});
    q.AddChosenVariables(126, "dec31m");
    EXPECT_EQ(Counted(q).columns, 254);  // 252 + personid + weight
    q.Variables({"sex21"});
    EXPECT_EQ(Counted(q).columns, 255);
  }
}

TEST(Validatedeselection, SortKeysAndRestrictions) {
  Query q(kLongitudinalYear);
  q.Years({"1996", "1997"});
  q.Variables({"age26", "sex26", "hrswk28"});
  q.SortKey("age26", "1996");
  q.SortKey("sex26", "1996");
  q.SortKey("age26", "1997");
  q.Restriction("((hrswk28_1996 more than 30", 2);
  q.Restriction("sex26_1996 equals 1", 0, /*deleted=*/true);
  q.Restriction("age2_1996 equals 1");  // a shorter name holds nothing of age26
  bool keep = true;

  q.d.screen.Answer(frame::kAnswerCancel);
  validatedeselection(*q.d.p, "age26", keep);
  EXPECT_TRUE(keep);
  EXPECT_EQ(q.d.Column("tblordby", "cname").size(), 3u);

  q.d.screen.Answer(frame::kAnswerOk);
  validatedeselection(*q.d.p, "age26   ", keep);
  EXPECT_FALSE(keep);
  EXPECT_EQ(q.d.Column("tblordby", "cname"), Strings{"sex26"});  // both years at once, packed
  EXPECT_EQ(q.d.p->session.Area("tblordby").RecCount(), 1u);
  EXPECT_EQ(q.d.screen.MessageCodes(), (Strings{"W00001", "W00001"}));

  q.d.screen.Clear();
  validatedeselection(*q.d.p, "hrswk28", keep);  // inside brackets
  EXPECT_TRUE(keep);
  q.Restriction("sex26_1997 equals 2");  // restricted and sorted: I00020 only, sort row kept
  validatedeselection(*q.d.p, "sex26", keep);
  EXPECT_TRUE(keep);
  EXPECT_EQ(q.d.screen.MessageCodes(), (Strings{"I00020", "I00020"}));
  EXPECT_EQ(q.d.Column("tblordby", "cname"), Strings{"sex26"});
  EXPECT_EQ(q.d.p->session.Area("tblwhere").Recno(), 1u);

  q.d.screen.Clear();
  validatedeselection(*q.d.p, "age", keep);  // neither uses it
  EXPECT_FALSE(keep);
  EXPECT_TRUE(q.d.screen.MessageCodes().empty());
}

TEST(Validateselectvar, YearAndTheUnitsOffer) {
  struct Case {
    int type;
    const char* unit;
    const char* variable;
    bool accepted;
  };
  const Case cases[] = {
      {kCrossSectional, "01", "year", false},
      {kCrossSectional, "01", "year28", true},    // only begins with "year"
      {kCrossSectional, "01", "absrs30", false},  // job absences: units 03 only
      {kCrossSectional, "03", "absrs30", true},
      {kCrossSectional, "01", "indus29", true},     // a sub sub theme's flag
      {kLongitudinalYear, "02", "eftyp23", false},  // families: not for person-job
      {kCrossSectional, "07", "indus29", true},
      {kCrossSectional, "09", "indus29", false},
  };
  for (const Case& c : cases) {
    Query q(c.type, c.unit);
    engine::WorkArea& sub = q.d.p->session.Area("tblsthem");
    sub.SetFilter("ct_code = '011'");
    ASSERT_TRUE(q.d.GoTo("tblvarbi", "v_name", c.variable));
    bool ok = !c.accepted;
    validateselectvar(*q.d.p, ok);
    EXPECT_EQ(ok, c.accepted) << c.variable << " for " << c.unit;
    EXPECT_EQ(q.d.screen.MessageCodes(), c.accepted ? Strings{} : Strings{"I00026"});
    EXPECT_EQ(sub.filter(), "ct_code = '011'");
  }
  Query q(kCrossSectional);
  q.d.GoTo("tblvarbi", "v_name", "year");
  q.d.p->session.Area("tblvarbi").Replace("v_name", engine::Value::Text("YEAR"));
  bool ok = true;
  validateselectvar(*q.d.p, ok);
  EXPECT_FALSE(ok);
}

TEST(Checklabourvar, ChosenLabourThemesOnly) {
  struct Case {
    Strings chosen;
    bool labour;
  };
  const Case cases[] = {
      {{"lfsta28"}, true},  // 053
      {{"indus29"}, true},  // 054
      {{"age26", "sex26"}, false},
      {{"wave21"}, false},  // 022
      {{}, false},
  };
  for (const Case& c : cases) {
    Query q(kCrossSectional);
    q.Variables(c.chosen);
    q.d.GoTo("tblvarbi", "v_name", "hrswk28");  // a labour variable left unchosen
    engine::WorkArea& vars = q.d.p->session.Area("tblvarbi");
    vars.SetFilter("ct_code = '021'");  // the screen shows another theme
    q.d.p->session.Select("tblyear");
    bool labour = !c.labour;
    checklabourvar(*q.d.p, labour);
    EXPECT_EQ(labour, c.labour);
    EXPECT_EQ(q.d.p->session.current_number(), vars.number());
    EXPECT_EQ(vars.filter(), "ct_code = '021'");
    EXPECT_EQ(q.d.Column("tblvarbi", "v_name", false).front(),
              frame::RTrim(vars.Get("v_name").text()));
  }
}

}  // namespace
}  // namespace velk::definition
