#include "definition/wizard.h"

#include <gtest/gtest.h>

#include <ctime>

#include "definition/commands.h"
#include "definition/testing/query.h"
#include "frame/language.h"

namespace velk::definition {
namespace {

using testing::Query;
using Strings = std::vector<std::string>;

struct Wiz : Query {
  explicit Wiz(int type = kCrossSectional, const char* language = "E")
      : Query(type, "01", {.language = language}), w(*d.q) {
    InstallWizard(w);
    Years(type == kCrossSectional ? Strings{"1996"} : Strings{"1996", "1997"});
    Variables({"age26", "icswt26", "intvdt99", "sex26", "sex21"});
    frame::setlang2(*d.p);
  }
  void Open(int page = kPageRestrict) {
    d.p->g.gcwherefrom = "FrmVariables";
    page == kPageRestrict ? cmdrestrict_Click(w) : cmdorderby_Click(w);
  }
  void Add(const char* field, const std::string& value, int op = 0, int year = 0) {
    CboFields_Click(w, field);
    w.r.operator_item = op;
    w.r.years.item = year;
    if (w.r.value_box) {
      w.r.value = value;
      Txtvalue_LostFocus(w);
    } else {
      for (size_t i = 0; i < w.r.codes.size(); ++i) {
        if (w.r.codes[i] == value) w.r.code_item = static_cast<int>(i);
      }
    }
    CmdAdd_Click(w);
  }
  Strings Lines() {
    Strings out;
    for (const WhereLine& l : LiveRestrictions(*d.p)) {
      out.push_back(l.candor.substr(0, l.candor.find_last_not_of(' ') + 1) + "|" + l.cwhereline);
    }
    return out;
  }
  Strings Keys() {
    Strings out;
    for (const OrderKey& k : SortKeys(*d.p)) out.push_back(k.cnameyear + " " + k.cascdesc);
    return out;
  }
  Wizard w;
};

TEST(RestrictionPage, RowsFromEachTypeInBothLanguages) {
  for (const char* lang : {"E", "F"}) {
    Wiz t(kCrossSectional, lang);
    t.Open();
    EXPECT_TRUE(t.w.visible);
    EXPECT_FALSE(CommandEnabled(*t.d.p, "cmdrestrict"));
    t.Add("sex26", "2");
    t.Add("age26", "50", 2);
    t.Add("intvdt99", "19990315", 1);
    t.Add("icswt26", "12.5", 3);
    const bool fr = frame::IsFrench(lang);
    const std::string a = fr ? "ET" : "AND";
    EXPECT_EQ(t.Lines(),
              (Strings{"|sex26 " + std::string(fr ? "\xE9gal" : "equals") + " 2",
                       a + "|age26 " + (fr ? "plus que" : "more than") + " 50",
                       a + "|intvdt99 " + (fr ? "pas \xE9gal" : "not equals") + " 19990315",
                       a + "|icswt26 " + (fr ? "moins que" : "less than") + " 12.5"}));
    // The AND/OR button on the last row: OR, then it offers AND.
    CmdAndOr_Click(t.w);
    EXPECT_EQ(LiveRestrictions(*t.d.p).back().nandor, 2);
    EXPECT_EQ(t.Lines().back().substr(0, 3), fr ? "OU|" : "OR|");
    EXPECT_EQ(WizardProperty(t.w, "frmwhere.pageframe1.pgerestrict.cmdandor.caption"), a);
    EXPECT_TRUE(t.d.screen.MessageCodes().empty());
  }
}

TEST(RestrictionPage, YearSuffixOnlyForAYearDependentVariable) {
  Wiz t(kLongitudinalYear);
  t.Open();
  EXPECT_EQ(t.w.r.years.years, (Strings{"1997", "1996"}));
  t.Add("sex26", "1");
  t.Add("sex26", "2", 0, 1);
  t.Add("sex21", "9");
  EXPECT_FALSE(t.w.r.years.enabled);
  EXPECT_EQ(t.Lines(),
            (Strings{"|sex26_1997 equals 1", "AND|sex26_1996 equals 2", "AND|sex21 equals 9"}));
}

struct ValueCase {
  const char* variable;
  const char* text;
  const char* code;  // "" accepted, "-" refused without a message
  const char* extra = "";
};

TEST(RestrictionPage, TypedValuesRefusedAtFocusLossAndAtAdd) {
  const ValueCase cases[] = {
      {"age26", "50", ""},
      {"age26", "998", ""},  // a code outside the range
      {"age26", "121", "I00011", "0 - 120, 998, 999"},
      {"age26", "9989", "I00070"},  // begins with a code, too wide
      {"age26", "5.5", "I00018"},
      {"age26", "-1", "I00017"},
      {"age26", "5a", "I00017"},
      {"age26", " 5", "I00017"},
      {"age26", "", "-"},
      {"icswt26", "12.5", ""},
      {"icswt26", "1.2.3", "I00019"},
      {"icswt26", ".", "I00070"},
      {"icswt26", "1.23456", "I00070"},
      {"icswt26", "123456", "I00011", "0 - 99999"},
      {"intvdt99", "17991231", "I00010", "18000101 - 20040305, 99999999"},
      {"intvdt99", "99999999", ""},
      {"intvdt99", "20010231", "I00016"},
      {"intvdt99", "20000229", ""},
      {"intvdt99", "19000229", ""},
      {"intvdt99", "19990431", "I00014"},
      {"intvdt99", "19991301", "I00012"},
      {"intvdt99", "19990132", "I00013"},
      {"intvdt99", "19990101.", "I00018"},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + " '" + c.text + "'");
    Wiz t;
    std::tm when{};
    when.tm_year = 104, when.tm_mon = 2, when.tm_mday = 5, when.tm_hour = 12, when.tm_isdst = -1;
    t.d.p->clock.Fix(std::mktime(&when));
    t.Open();
    t.Add(c.variable, c.text);
    const bool accepted = std::string(c.code).empty();
    EXPECT_EQ(t.Lines().size(), accepted ? 1u : 0u);
    const Strings codes = t.d.screen.MessageCodes();
    if (accepted || std::string(c.code) == "-") {
      EXPECT_TRUE(codes.empty());
    } else {
      // Once when the box lost the focus, again at Add.
      EXPECT_EQ(codes, (Strings{c.code, c.code}));
      EXPECT_NE(t.d.screen.LastMessage()->text.find(c.extra), std::string::npos);
    }
    EXPECT_EQ(t.w.r.add, accepted);
  }
}

TEST(RestrictionPage, ACodeHoldingABlankOrNoCodeIsRefused) {
  Wiz t;
  t.Open();
  CboFields_Click(t.w, "sex26");
  t.w.r.codes = {"1 2"};
  CmdAdd_Click(t.w);
  CboFields_Click(t.w, "resp99");  // not chosen: no codes in hand
  t.w.r.codes.clear();
  CmdAdd_Click(t.w);
  EXPECT_EQ(t.d.screen.MessageCodes(), (Strings{"I00071", "I00071"}));
  EXPECT_TRUE(t.Lines().empty());
}

TEST(RestrictionPage, ALineThatWouldNotFitIsRefused) {
  Wiz t;
  t.Open();
  CboFields_Click(t.w, "age26");
  t.w.r.value = std::string(90, '1');
  t.w.r.value_box = true;
  CmdAdd_Click(t.w);  // too wide for age26 first
  EXPECT_EQ(t.d.screen.MessageCodes(), Strings{"I00070"});
  t.d.screen.Clear();
  t.w.r.value_box = false;
  t.w.r.codes = {std::string(95, '1')};
  CmdAdd_Click(t.w);
  EXPECT_EQ(t.d.screen.MessageCodes(), Strings{"I00073"});
  EXPECT_TRUE(t.Lines().empty());
}

TEST(RestrictionPage, BracketsFollowTotalsAndOrder) {
  Wiz t;
  t.Open();
  EXPECT_FALSE(t.w.r.save);  // opened without rows
  t.Add("sex26", "1");
  t.Add("sex26", "2");
  t.Add("sex26", "9");
  const auto rows = LiveRestrictions(*t.d.p);
  GrdRestriction_AfterRowColChange(t.w, rows[0].recno);
  CmdLBracket_Click(t.w);
  CmdLBracket_Click(t.w);
  EXPECT_TRUE(t.w.r.rbracket);
  EXPECT_FALSE(t.w.r.save);
  GrdRestriction_AfterRowColChange(t.w, rows[1].recno);
  CmdRBracket_Click(t.w);
  EXPECT_FALSE(t.w.r.save);
  GrdRestriction_AfterRowColChange(t.w, rows[2].recno);
  CmdRBracket_Click(t.w);
  EXPECT_TRUE(t.w.r.save);
  EXPECT_FALSE(t.w.r.rbracket);
  EXPECT_EQ(t.Lines()[0], "|((sex26 equals 1");
  EXPECT_EQ(t.Lines()[2], "AND|sex26 equals 9)");

  // Closing before opening: the totals agree, the order does not.
  Wiz u;
  u.Open();
  u.Add("sex26", "1");
  u.Add("sex26", "2");
  const auto r2 = LiveRestrictions(*u.d.p);
  CmdLBracket_Click(u.w);  // on the second row, the current one
  GrdRestriction_AfterRowColChange(u.w, r2[0].recno);
  CmdRBracket_Click(u.w);
  EXPECT_EQ(u.Lines(), (Strings{"|sex26 equals 1)", "AND|(sex26 equals 2"}));
  EXPECT_FALSE(u.w.r.save);
  CmdSaveRestriction_Click(u.w);
  PgeOrdby_CmdSaveOrder_Click(u.w);
  PgeOrdby_Cmdcancel_Click(u.w);
  EXPECT_EQ(u.d.screen.MessageCodes(), (Strings{"I00072", "I00072", "I00072"}));
  EXPECT_TRUE(u.w.visible);
  CmdCancel_Click(u.w);  // back to the opening's rows: none
  EXPECT_FALSE(u.w.visible);
  EXPECT_TRUE(u.Lines().empty());
  EXPECT_TRUE(u.d.q->s.variables_visible);
  EXPECT_TRUE(CommandEnabled(*u.d.p, "cmdrestrict"));
  EXPECT_TRUE(CommandEnabled(*u.d.p, "cmdsavequery"));  // the opening marked the query changed
}

TEST(RestrictionPage, RemoveMovesTheCurrentRowAndTheFirstJoin) {
  Wiz t;
  t.Open();
  t.Add("sex26", "1");
  t.Add("sex26", "2");
  t.Add("sex26", "9");
  const auto rows = LiveRestrictions(*t.d.p);
  GrdRestriction_AfterRowColChange(t.w, rows[0].recno);
  CmdRemove_Click(t.w);
  EXPECT_EQ(t.Lines(), (Strings{"|sex26 equals 2", "AND|sex26 equals 9"}));
  EXPECT_EQ(t.w.r.current, rows[1].recno);
  EXPECT_FALSE(t.w.r.andor);
  GrdRestriction_AfterRowColChange(t.w, rows[2].recno);
  CmdRemove_Click(t.w);
  EXPECT_EQ(t.w.r.current, rows[1].recno);
  CmdRemove_Click(t.w);
  EXPECT_TRUE(t.Lines().empty());
  EXPECT_TRUE(t.w.r.save);
  EXPECT_FALSE(t.w.r.remove || t.w.r.lbracket || t.w.r.andor);
  CmdSaveRestriction_Click(t.w);
  EXPECT_FALSE(t.w.visible);
}

TEST(RestrictionPage, CancelGivesBackTheOpeningRows) {
  Wiz t;
  t.Restriction("sex26 equals 1");
  t.Open();
  t.Add("sex26", "2");
  GrdRestriction_AfterRowColChange(t.w, LiveRestrictions(*t.d.p)[0].recno);
  CmdRemove_Click(t.w);
  CmdCancel_Click(t.w);
  ASSERT_EQ(LiveRestrictions(*t.d.p).size(), 1u);
  EXPECT_EQ(LiveRestrictions(*t.d.p)[0].cwhereline, "sex26 equals 1");
  EXPECT_EQ(t.d.p->session.Area("tblwhere").RecCount(), 1u);
}

// Closing the wizard shows the screen it was opened over through that screen's Show: over the
// variables screen Open and New stay off, over the query screen they come back.
TEST(Wizard, ClosesThroughTheShowOfTheScreenItCameFrom) {
  for (const char* from : {"FrmVariables", "FrmSubtheme"}) {
    Wiz t;
    t.Open();
    t.d.p->g.gcwherefrom = from;
    CmdCancel_Click(t.w);
    const bool variables = std::string_view(from) == "FrmVariables";
    EXPECT_EQ(t.d.q->s.variables_visible, variables) << from;
    EXPECT_EQ(CommandEnabled(*t.d.p, "cmdopenquery"), !variables) << from;
    EXPECT_EQ(CommandEnabled(*t.d.p, "cmdnewquery"), !variables) << from;
    EXPECT_TRUE(CommandEnabled(*t.d.p, "cmdrestrict")) << from;
  }
}

TEST(SortOrderPage, KeysAddedToggledRemovedAndCancelled) {
  Wiz t;
  t.Open(kPageOrder);
  EXPECT_EQ(t.w.o.fields, (Strings{"age26", "icswt26", "intvdt99", "sex21", "sex26"}));
  PgeOrdby_CmdAdd_Click(t.w);  // nothing picked: nothing added
  grdqueryflds_AfterRowColChange(t.w, 4);
  PgeOrdby_CmdAdd_Click(t.w);
  grdqueryflds_AfterRowColChange(t.w, 0);
  PgeOrdby_CmdAdd_Click(t.w);
  grdqueryflds_AfterRowColChange(t.w, 0);  // icswt26 now first
  PgeOrdby_CmdAdd_Click(t.w);
  EXPECT_EQ(t.Keys(), (Strings{"sex26 A", "age26 A", "icswt26 A"}));
  EXPECT_EQ(t.w.o.fields, (Strings{"intvdt99", "sex21"}));
  grdordbyflds_Column1_Click(t.w, 1);
  grdordbyflds_Column1_Click(t.w, 2);
  grdordbyflds_Column1_Click(t.w, 2);
  EXPECT_EQ(t.Keys(), (Strings{"sex26 A", "age26 D", "icswt26 A"}));
  grdordbyflds_AfterRowColChange(t.w, 0);
  PgeOrdby_CmdRemove_Click(t.w);
  EXPECT_EQ(t.Keys(), (Strings{"age26 D", "icswt26 A"}));
  EXPECT_EQ(t.w.o.fields, (Strings{"intvdt99", "sex21", "sex26"}));
  PgeOrdby_CmdSaveOrder_Click(t.w);
  EXPECT_FALSE(t.w.visible);

  t.Open(kPageOrder);
  grdordbyflds_AfterRowColChange(t.w, 0);
  PgeOrdby_CmdRemove_Click(t.w);
  grdqueryflds_AfterRowColChange(t.w, 0);
  PgeOrdby_CmdAdd_Click(t.w);
  PgeOrdby_Cmdcancel_Click(t.w);
  EXPECT_EQ(t.Keys(), (Strings{"age26 D", "icswt26 A"}));
  t.Open(kPageOrder);
  EXPECT_EQ(t.w.o.fields, (Strings{"intvdt99", "sex21", "sex26"}));
}

TEST(SortOrderPage, LongitudinalKeysPerYear) {
  Wiz t(kLongitudinalYear);
  t.Open(kPageOrder);
  EXPECT_EQ(t.w.nyears, 2);
  const auto pick = [&](const char* name) {
    for (size_t i = 0; i < t.w.o.fields.size(); ++i) {
      if (t.w.o.fields[i] == name) grdqueryflds_AfterRowColChange(t.w, static_cast<int>(i));
    }
  };
  pick("sex26");
  EXPECT_TRUE(t.w.o.years.enabled);
  PgeOrdby_CmdAdd_Click(t.w);  // 1997, the first year shown
  pick("sex26");
  PgeOrdby_CmdAdd_Click(t.w);
  EXPECT_EQ(t.d.screen.MessageCodes(), Strings{"I00022"});
  pick("sex26");
  t.w.o.years.item = 1;
  PgeOrdby_CmdAdd_Click(t.w);
  pick("sex21");
  EXPECT_FALSE(t.w.o.years.enabled);
  PgeOrdby_CmdAdd_Click(t.w);
  EXPECT_EQ(t.Keys(), (Strings{"sex26_1997 A", "sex26_1996 A", "sex21 A"}));
  EXPECT_EQ(t.w.o.fields, (Strings{"age26", "icswt26", "intvdt99"}));
  grdordbyflds_AfterRowColChange(t.w, 0);
  PgeOrdby_CmdRemove_Click(t.w);
  EXPECT_EQ(t.w.o.fields, (Strings{"age26", "icswt26", "intvdt99", "sex26"}));
}

}  // namespace
}  // namespace velk::definition
