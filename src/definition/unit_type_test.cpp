/*
 * Runs the handlers for the unit and the type of analysis on a demo program and reads the outcome
 * back from the tables, the globals and the message codes the screen collected. A test starts its
 * program first, then changes the type where it needs to, and picks the unit last, because an
 * accepted change of type chooses a unit of its own. Answers to questions are given to the screen
 * before the handler that asks them is called.
 */
#include "definition/unit_type.h"

#include <gtest/gtest.h>

#include <ostream>

#include "definition/commands.h"
#include "definition/testing/demo.h"
#include "definition/themes.h"
#include "definition/years.h"
#include "testing/case_name.h"

namespace velk::definition {
namespace {

using testing::Data;
using testing::DemoProgram;

// The item of the unit list that shows `unit`.
int ItemOf(DemoProgram& d, const std::string& unit) {
  // Items count from 1, so the first unit listed is item 1. A unit that is not listed gives the
  // number of rows plus 1, which no row has. The position holds only for the list as it is now;
  // after a change of type it must be asked for again.
  auto units = d.Column("tblanaly", "cunitanno", false);
  return static_cast<int>(std::find(units.begin(), units.end(), unit) - units.begin()) + 1;
}

// The pick as the mouse makes it: the list is opened, then clicked. ItemOf runs after the list has
// opened, so the item is a position in the list the click refers to.
void PickUnit(DemoProgram& d, const std::string& unit) {
  CboUnitanal_DropDown(*d.q);
  CboUnitanal_Click(*d.q, ItemOf(d, unit));
}

// The themes are compared as a whole vector, so their order counts as well as their presence.
struct OfferCase {
  int type;
  const char* unit;
  std::vector<std::string> themes;  // codes listed after the pick
};

// Shown as the case it is in test names.
void PrintTo(const OfferCase& c, std::ostream* os) {
  *os << std::string(c.type == kCrossSectional     ? "cross"
                     : c.type == kLongitudinalYear ? "years"
                                                   : "panel") +
             " unit " + c.unit;
}

// The fixture holds no state: each case builds its own program, so nothing carries over from one
// case to the next.
class ThemesOffered : public ::testing::TestWithParam<OfferCase> {};

// The names in the test output come from type and unit only, so a second case with the same pair
// would print the same text.
TEST_P(ThemesOffered, FollowTheUnitAndTheType) {
  const OfferCase& c = GetParam();
  DemoProgram d;
  d.Start();
  // The program starts cross-sectional, so only the two longitudinal types need the handler. It
  // has to run before the pick, which it would otherwise replace with the first unit of the new
  // type.
  if (c.type != kCrossSectional) opgTypeAnal_InteractiveChange(*d.q, c.type);
  PickUnit(d, c.unit);
  // The cases mix units that are announced with units that are not, so both outcomes pass here;
  // which unit gives which is pinned down in FamilyAndHouseholdUnitsAreAnnounced.
  EXPECT_TRUE(d.screen.MessageCodes().empty() ||
              d.screen.MessageCodes() == (std::vector<std::string>{"I00051", "I00060"}));
  // Comparing with a list of one also proves that the unit chosen before has lost its mark.
  EXPECT_EQ(d.Where("tblanaly", "lchosen", "cunitanno"), std::vector<std::string>{c.unit});
  EXPECT_EQ(d.Column("tbltheme", "ct_code", false), c.themes);
}

INSTANTIATE_TEST_SUITE_P(
    Units, ThemesOffered,
    ::testing::Values(
        OfferCase{kCrossSectional, "01", {"01000", "02000", "03000", "05000", "06000", "07000"}},
        // Marital status history and certificates are longitudinal only.
        OfferCase{kLongitudinalYear, "05", {"01000", "02000", "04000"}},
        OfferCase{kLongitudinalPanel, "01", {"01000", "02000", "03000", "05000", "06000", "07000"}},
        OfferCase{kCrossSectional, "11", {"01000", "02000", "03000", "05000", "06000", "07000"}},
        OfferCase{kCrossSectional, "10", {"01000", "02000", "06000"}}),
    velk::test::NamedByPrintTo());

// A fresh program for each unit keeps the codes of one pick out of the comparison for the next.
TEST(UnitOfAnalysis, FamilyAndHouseholdUnitsAreAnnounced) {
  for (const char* unit : {"07", "08", "11"}) {
    DemoProgram d;
    d.Start();
    PickUnit(d, unit);
    EXPECT_EQ(d.screen.MessageCodes(), (std::vector<std::string>{"I00051", "I00060"})) << unit;
  }
  DemoProgram d;
  d.Start();
  PickUnit(d, "02");
  PickUnit(d, "01");
  EXPECT_TRUE(d.screen.MessageCodes().empty());
}

// A query with something in it, as the year grid and the screens leave it.
void Define(DemoProgram& d) {
  // The ticks go straight into the tables; it is Grdyear_Click that makes the program take notice
  // and enable Save. A failed ASSERT_TRUE leaves only this helper, and the calling test goes on.
  d.Tick("tblvarbi", "v_name", "age26", true);
  d.Tick("tblyear", "cyear", "1996", true);
  Grdyear_Click(*d.q);
  ASSERT_TRUE(d.p->save_button_enabled);
}

TEST(UnitOfAnalysis, W00003CancelKeepsTheQueryAndTheUnitInForce) {
  DemoProgram d;
  d.Start();
  PickUnit(d, "02");
  Define(d);
  // Drops the codes collected so far, so that the comparison below sees only what the refused pick
  // raised.
  d.screen.Clear();
  d.screen.Answer(frame::kAnswerCancel);
  PickUnit(d, "04");
  EXPECT_EQ(d.screen.MessageCodes(), std::vector<std::string>{"W00003"});
  EXPECT_EQ(d.Where("tblanaly", "lchosen", "cunitanno"), std::vector<std::string>{"02"});
  // The item must go back together with the table, or the box would show 04 while 02 is in force.
  EXPECT_EQ(d.q->s.unit_item, ItemOf(d, "02"));
  EXPECT_EQ(d.Where("tblvarbi", "lchosen", "v_name"), std::vector<std::string>{"age26"});
  EXPECT_EQ(d.Where("tblyear", "lchosen", "cyear"), std::vector<std::string>{"1996"});

  // A pick from the keyboard, without opening the list, is undone the same way.
  d.screen.Answer(frame::kAnswerCancel);
  CboUnitanal_Click(*d.q, ItemOf(d, "04"));
  EXPECT_EQ(d.Where("tblanaly", "lchosen", "cunitanno"), std::vector<std::string>{"02"});
  EXPECT_EQ(d.q->s.unit_item, ItemOf(d, "02"));

  // OK discards the query.
  d.screen.Answer(frame::kAnswerOk);
  PickUnit(d, "04");
  EXPECT_EQ(d.Where("tblanaly", "lchosen", "cunitanno"), std::vector<std::string>{"04"});
  EXPECT_TRUE(d.Where("tblvarbi", "lchosen", "v_name").empty());
  EXPECT_TRUE(d.Where("tblyear", "lchosen", "cyear").empty());
  EXPECT_FALSE(d.p->save_button_enabled);
}

// Follows one program through all three types, so each step also checks that the one before left
// nothing behind.
TEST(TypeOfAnalysis, YearsBefore1992AreForCrossSectionalQueriesOnly) {
  DemoProgram d({.data = Data::kBad1991});
  d.Start();
  EXPECT_EQ(d.p->g.gcBadyears, " 1991");
  // The list runs from the newest year down, so back() is the oldest year offered.
  EXPECT_EQ(d.Column("tblyear", "cyear", false).back(), "1990");

  opgTypeAnal_InteractiveChange(*d.q, kLongitudinalYear);
  EXPECT_TRUE(d.p->g.gllongitudinal);
  EXPECT_EQ(d.p->g.gcPanel, "0");
  EXPECT_EQ(d.Column("tblyear", "cyear", false).back(), "1992");
  EXPECT_EQ(d.p->g.gcYearrange, "1992-2004");
  EXPECT_EQ(Property(*d.q, "FrmSubtheme.lblyear.Caption"), "Reference years 1992-2004");
  EXPECT_EQ(d.p->session.Area("tblanaly").filter(), "llong");

  opgTypeAnal_InteractiveChange(*d.q, kLongitudinalPanel);
  EXPECT_EQ(d.q->s.year_grid, YearGrid::kPanels);
  // No panel is chosen yet, which is the empty string; the two types that work with years hold "0"
  // instead.
  EXPECT_EQ(d.p->g.gcPanel, "");
  EXPECT_TRUE(d.Where("tblPanel", "lchosen", "cPanel").empty());
  EXPECT_EQ(d.Column("tblyear", "cyear", false).back(), "1992");

  // Back to cross-sectional: 1990 returns, 1991 (its data incomplete) does not.
  opgTypeAnal_InteractiveChange(*d.q, kCrossSectional);
  EXPECT_FALSE(d.p->g.gllongitudinal);
  EXPECT_EQ(d.p->g.gcPanel, "0");
  EXPECT_EQ(d.q->s.year_grid, YearGrid::kYears);
  auto years = d.Column("tblyear", "cyear", false);
  EXPECT_EQ(years.back(), "1990");
  // The checks on both ends of the list would not notice a year in its middle, so 1991 is counted
  // by itself. The range text below names only the ends and reads 1990-2004 in spite of the gap.
  EXPECT_EQ(std::count(years.begin(), years.end(), "1991"), 0);
  EXPECT_EQ(years.front(), "2004");  // newest first
  EXPECT_EQ(d.p->g.gcYearrange, "1990-2004");
  EXPECT_EQ(d.Where("tblanaly", "lchosen", "cunitanno"), std::vector<std::string>{"01"});
  EXPECT_TRUE(d.screen.MessageCodes().empty());
}

// Unit 11 is picked first because it cannot survive the change: a unit left in place would show up
// in the table, in the item and in the filter of the themes.
TEST(TypeOfAnalysis, AnAcceptedChangeChoosesTheFirstUnitOfTheNewType) {
  DemoProgram d;
  d.Start();
  // Unit 11 is cross-sectional only; the longitudinal list starts with unit 01 again.
  PickUnit(d, "11");
  d.screen.Clear();
  opgTypeAnal_InteractiveChange(*d.q, kLongitudinalYear);
  EXPECT_EQ(d.Where("tblanaly", "lchosen", "cunitanno"), std::vector<std::string>{"01"});
  EXPECT_EQ(d.q->s.unit_item, 1);
  EXPECT_EQ(d.p->session.Area("tbltheme").filter(), "LUAnalyl01");
  EXPECT_TRUE(d.screen.MessageCodes().empty());  // no unit message on a change of type
}

// The question comes up because Define has put something into the query; in the tests above, where
// the query is empty, the type changes without one.
TEST(TypeOfAnalysis, W00004CancelShowsTheTypeInForceAgain) {
  DemoProgram d;
  d.Start();
  Define(d);
  d.screen.Clear();
  d.screen.Answer(frame::kAnswerCancel);
  opgTypeAnal_InteractiveChange(*d.q, kLongitudinalPanel);
  EXPECT_EQ(d.screen.MessageCodes(), std::vector<std::string>{"W00004"});
  EXPECT_EQ(d.q->s.type_value, kCrossSectional);
  EXPECT_EQ(d.q->s.year_grid, YearGrid::kYears);
  EXPECT_FALSE(d.p->g.gllongitudinal);
  EXPECT_EQ(d.Where("tblyear", "lchosen", "cyear"), std::vector<std::string>{"1996"});
  // 1990 still ends the list, so the refused change has not narrowed the years to those from 1992
  // on.
  EXPECT_EQ(d.Column("tblyear", "cyear", false).back(), "1990");

  d.screen.Answer(frame::kAnswerOk);
  opgTypeAnal_InteractiveChange(*d.q, kLongitudinalYear);
  EXPECT_EQ(d.q->s.type_value, kLongitudinalYear);
  EXPECT_TRUE(d.Where("tblyear", "lchosen", "cyear").empty());
}

}  // namespace
}  // namespace velk::definition
