#include "definition/default_weight.h"

#include <gtest/gtest.h>

#include "definition/query_screens.h"
#include "definition/testing/query.h"
#include "frame/text.h"

namespace velk::definition {
namespace {

using testing::Query;
using Strings = std::vector<std::string>;

TEST(Defaultweight, TypeUnitYearsAndLabour) {
  struct Case {
    int type;
    const char* unit;
    Strings years;
    const char* panel;  // gcPanel of a panel query
    Strings variables;
    const char* weight;
  };
  const Case cases[] = {
      {kCrossSectional, "01", {"1996"}, "", {"age26"}, "icswt26"},
      {kCrossSectional, "01", {"1996"}, "", {"age26", "hrswk28"}, "ilbwt26"},
      {kCrossSectional, "01", {"1996"}, "", {"indus29"}, "ilbwt26"},
      {kCrossSectional, "07", {"1996"}, "", {"hrswk28"}, "iefwt26"},  // the unit's own weight
      {kCrossSectional, "11", {"1996"}, "", {"age26"}, "ihhwt26"},
      {kCrossSectional, "02", {"1996"}, "", {"indus29"}, "icswt26"},
      {kLongitudinalYear, "01", {"1992", "1995"}, "", {"age26"}, "ilwcp26"},
      {kLongitudinalYear, "01", {"1995", "1996"}, "", {"age26"}, "ilgwt26"},
      {kLongitudinalYear, "01", {"1996", "1998"}, "", {"hrswk28"}, "ilwcp26"},
      {kLongitudinalYear, "01", {"1993", "2004"}, "", {"age26"}, "ilgwt26"},
      {kLongitudinalYear, "05", {"1993", "2004"}, "", {"msst41"}, "ilwcp26"},
      {kLongitudinalYear, "06", {"1992", "2004"}, "", {"age26"}, "ilwcp26"},
      {kLongitudinalPanel, "01", {}, "2+3", {"age26"}, "ilwcp26"},
      {kLongitudinalPanel, "01", {}, "3", {"hrswk28"}, "ilgwt26"},
      {kLongitudinalPanel, "01", {}, "10+11", {"age26"}, "ilwcp26"},
      {kLongitudinalPanel, "01", {}, "12", {"age26"}, "ilgwt26"},
      {kLongitudinalPanel, "01", {}, "", {"age26"}, "ilgwt26"},
  };
  for (const Case& c : cases) {
    Query q(c.type, c.unit);
    q.Years(c.years);
    if (c.type == kLongitudinalPanel) q.d.p->g.gcPanel = c.panel;
    q.Variables(c.variables);
    // The screen shows another theme's variables, on its second row; the year table its valid
    // years.
    engine::WorkArea& vars = q.d.p->session.Area("tblvarbi");
    vars.SetFilter("ct_code = '021'");
    vars.GoTop();
    vars.Skip();
    const uint32_t at = vars.Recno();
    const std::string year_filter = q.d.p->session.Area("tblyear").filter();
    q.d.p->session.Select("tblwhere");

    std::string weight;
    defaultweight(*q.d.p, weight);
    EXPECT_EQ(frame::RTrim(weight), c.weight) << c.unit << " " << c.panel;
    EXPECT_EQ(q.d.p->session.current_number(), vars.number());
    EXPECT_EQ(vars.filter(), "ct_code = '021'");
    EXPECT_EQ(vars.Recno(), at);
    EXPECT_EQ(q.d.p->session.Area("tblyear").filter(), year_filter);
    EXPECT_EQ(frame::RTrim(q.d.p->session.Area("tblanaly").Get("cunitanno").text()), c.unit);
  }
}

}  // namespace
}  // namespace velk::definition
