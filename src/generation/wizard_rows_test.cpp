// The rows the Query Wizard writes are rows the generators accept.

#include <gtest/gtest.h>

#include "definition/testing/query.h"
#include "definition/wizard.h"
#include "generation/clauses.h"

namespace velk::generation {
namespace {

namespace vd = velk::definition;

// Calls the wizard's handlers in sequence to save four restrictions and two sort fields, then
// checks that ValidateClauses turns the rows into the exact SQL and that no message was shown. The
// expected SQL is the same for both languages.
TEST(WizardRows, TheGeneratorsAcceptWhatTheWizardWrites) {
  for (const char* lang : {"E", "F"}) {
    vd::testing::Query t(vd::kCrossSectional, "01", {.language = lang});
    t.Years({"1996"});
    t.Variables({"age26", "icswt26", "intvdt99", "sex26"});
    vd::Wizard w(*t.d.q);
    vd::InstallWizard(w);
    vd::cmdrestrict_Click(w);
    // The field click has to come first, since value_box, read after it, decides between typing a
    // value and picking a code. As the expected clause shows, op 0 writes =, 1 writes <>, 2 writes
    // > and 3 writes <.
    const auto add = [&](const char* field, const char* value, int op) {
      vd::CboFields_Click(w, field);
      w.r.operator_item = op;
      if (w.r.value_box) {
        w.r.value = value;
      } else {
        // The wizard takes the position of a code, not its text; a value missing from codes would
        // leave code_item as it was.
        for (size_t i = 0; i < w.r.codes.size(); ++i) {
          if (w.r.codes[i] == value) w.r.code_item = static_cast<int>(i);
        }
      }
      vd::CmdAdd_Click(w);
    };
    add("sex26", "2", 0);
    add("age26", "50", 2);
    add("intvdt99", "19990315", 1);
    add("icswt26", "12.5", 3);
    // No row is picked beforehand, and the expected clause has OR in front of icswt26, the last
    // row added.
    vd::CmdAndOr_Click(w);
    // Rows are picked by record number: entry 2 is intvdt99, where the bracket opens, and entry 3
    // is icswt26, where it closes. Without the brackets AND would bind tighter than OR and the
    // clause would select other records.
    vd::GrdRestriction_AfterRowColChange(w, vd::LiveRestrictions(*t.d.p)[2].recno);
    vd::CmdLBracket_Click(w);
    vd::GrdRestriction_AfterRowColChange(w, vd::LiveRestrictions(*t.d.p)[3].recno);
    vd::CmdRBracket_Click(w);
    vd::CmdSaveRestriction_Click(w);
    vd::cmdorderby_Click(w);
    // sex26 is added before age26 although it stands later in the grid, which shows that ORDER BY
    // follows the order of adding.
    vd::grdqueryflds_AfterRowColChange(w, 3);  // sex26
    vd::PgeOrdby_CmdAdd_Click(w);
    vd::grdqueryflds_AfterRowColChange(w, 0);  // age26
    vd::PgeOrdby_CmdAdd_Click(w);
    // Turns age26, the second sort field, to DESC; sex26 keeps ASC.
    vd::grdordbyflds_Column1_Click(w, 1);
    vd::PgeOrdby_CmdSaveOrder_Click(w);

    const std::vector<ResultColumn> columns = {
        {"age26", "Numeric"}, {"icswt26", "Decimal"}, {"intvdt99", "Date"}, {"sex26", "Character"}};
    const auto clauses = ValidateClauses(*t.d.p, columns);
    ASSERT_TRUE(clauses.has_value()) << lang << " " << t.d.screen.LastMessage()->text;
    std::string where;
    for (const std::string& piece : clauses->where.pieces) where += piece;
    EXPECT_EQ(where,
              " WHERE sex26 = '2' AND age26 > 50 AND (intvdt99 <> '19990315' OR icswt26 < 12.5)")
        << lang;
    EXPECT_EQ(clauses->order_by.piece, " ORDER BY sex26 ASC, age26 DESC");
    EXPECT_TRUE(t.d.screen.MessageCodes().empty());
  }
}

// A value the wizard adds is one the run takes: a date variable's not-applicable code, and
// 29 February of a year the wizard counts as leap (every fourth, 1900 too), run as the text they
// are; a value the run could not write is refused at Add.
TEST(WizardRows, WhatTheWizardAddsTheRunRuns) {
  struct Case {
    const char* field;
    const char* value;
    bool added;
    const char* where;  // the clause the run writes, when added
  };
  const Case cases[] = {
      {"intvdt99", "99999999", true, " WHERE intvdt99 = '99999999'"},
      {"intvdt99", "19000229", true, " WHERE intvdt99 = '19000229'"},
      {"intvdt99", "20000229", true, " WHERE intvdt99 = '20000229'"},
      {"intvdt99", "19990231", false, ""},
      {"age26", "999", true, " WHERE age26 = 999"},
  };
  for (const Case& c : cases) {
    // A new program for each case, so the row count below depends on this one value.
    vd::testing::Query t(vd::kCrossSectional, "01", {});
    t.Years({"1996"});
    t.Variables({"age26", "intvdt99"});
    vd::Wizard w(*t.d.q);
    vd::InstallWizard(w);
    vd::cmdrestrict_Click(w);
    vd::CboFields_Click(w, c.field);
    w.r.operator_item = 0;
    ASSERT_TRUE(w.r.value_box) << c.field;
    w.r.value = c.value;
    vd::CmdAdd_Click(w);
    // A refused value shows as no live restriction: 19990231 is no date, as February 1999 has 28
    // days.
    ASSERT_EQ(vd::LiveRestrictions(*t.d.p).size(), c.added ? 1u : 0u) << c.value;
    if (!c.added) continue;
    const auto clauses = ValidateClauses(*t.d.p, {{"age26", "Numeric"}, {"intvdt99", "Date"}});
    ASSERT_TRUE(clauses.has_value()) << c.value << " " << t.d.screen.LastMessage()->text;
    std::string where;
    for (const std::string& piece : clauses->where.pieces) where += piece;
    EXPECT_EQ(where, c.where);
  }
}

}  // namespace
}  // namespace velk::generation
