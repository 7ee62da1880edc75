/*
 * Drives the year and panel grids of a demo query through their click handler and checks which
 * years stay ticked, which sort keys survive, which messages appear and whether Restrict and Order
 * are enabled. Each test builds a Query, which starts the demo program, switches the analysis type
 * where needed and writes ticks, restrictions and sort keys straight into the session's work
 * areas. A click changes the ticked row first and only then calls the handler, which judges the
 * whole query and may put the old tick back. Answers to a message box have to be queued before the
 * click that raises it.
 */
#include "definition/years.h"

#include <gtest/gtest.h>

#include <ostream>

#include "definition/commands.h"
#include "definition/testing/demo.h"
#include "definition/unit_type.h"
#include "testing/case_name.h"

namespace velk::definition {
namespace {

using testing::Data;
using testing::DemoProgram;
using Strings = std::vector<std::string>;

// Years from..to, newest first as the grid lists them.
Strings Span(int from, int to) {
  // Counting down matches the order in which the grid is read back, so results compare without
  // sorting: Span(1998, 2001) is 2001, 2000, 1999, 1998. A `from` above `to` gives an empty list.
  Strings out;
  for (int y = to; y >= from; --y) out.push_back(std::to_string(y));
  return out;
}

struct Query {
  explicit Query(int type, Data data = Data::kFull) : d({.data = data}) {
    d.Start();
    // The change handler needs a started program. A cross-sectional test skips it and begins with
    // whatever Start leaves.
    if (type != kCrossSectional) opgTypeAnal_InteractiveChange(*d.q, type);
  }
  void Variable(const char* name) { d.Tick("tblvarbi", "v_name", name, true); }
  // Passes on the handler's result: true when the change stands, false when it is refused.
  bool ClickYear(const char* year, bool on) {
    d.Tick("tblyear", "cyear", year, on);
    return Grdyear_Click(*d.q);
  }
  // Ticks or unticks the panel whose label begins with `part` and a blank.
  bool ClickPanel(const std::string& part, bool on) {
    for (const std::string& label : d.Column("tblPanel", "cPanel")) {
      // The blank and bracket keep "1" from matching "1+2 (1996-1998)", and callers need not know
      // the years in the label.
      if (label.rfind(part + " (", 0) == 0) {
        d.Tick("tblPanel", "cPanel", label, on);
        return Grdyear_Click(*d.q);
      }
    }
    // A misspelt panel must not return false, which would look like a refused click.
    throw std::logic_error("no panel " + part);
  }
  // The appended record is the current one, so the calls after AppendBlank act on it. The text is
  // written before the deletion, so a deleted restriction still carries its year.
  void Restriction(const char* line, bool deleted = false) {
    engine::WorkArea& w = d.p->session.Area("tblwhere");
    w.AppendBlank();
    w.Replace("cwhereline", engine::Value::Text(line));
    if (deleted) w.Delete();
  }
  void SortKey(const char* name, const char* year) {
    engine::WorkArea& o = d.p->session.Area("tblordby");
    o.AppendBlank();
    o.Replace("cname", engine::Value::Text(name));
    o.Replace("cyear", engine::Value::Text(year));
  }
  Strings Ticked() { return d.Where("tblyear", "lchosen", "cyear"); }
  Strings SortYears() { return d.Column("tblordby", "cyear"); }
  // One result stands for both commands because they are expected to agree. If they differ the
  // test is marked failed but goes on with the state of Restrict.
  bool RestrictAndOrder() {
    bool r = CommandEnabled(*d.p, "cmdrestrict"), o = CommandEnabled(*d.p, "cmdorderby");
    EXPECT_EQ(r, o);
    return r;
  }
  DemoProgram d;
};

TEST(CrossSectionalYears, TickAndUntickFreely) {
  Query q(kCrossSectional);
  for (const char* y : {"1990", "1996", "2004"}) EXPECT_TRUE(q.ClickYear(y, true));
  q.Restriction("age26 equals 1996");  // restrictions keep no year here
  EXPECT_TRUE(q.ClickYear("1996", false));
  EXPECT_EQ(q.Ticked(), (Strings{"2004", "1990"}));
  EXPECT_TRUE(q.d.screen.MessageCodes().empty());
  EXPECT_TRUE(q.d.p->save_button_enabled);
  EXPECT_FALSE(q.RestrictAndOrder());  // no variable yet

  // Restrict and Order follow the variables alone, even with no year ticked.
  q.Variable("age26");
  q.ClickYear("2004", false);
  q.ClickYear("1990", false);
  EXPECT_TRUE(q.Ticked().empty());
  EXPECT_TRUE(q.RestrictAndOrder());
}

// Each year is in use in its own way: 1997 is restricted and sorted, 1998 appears only as a
// restriction's value, 1996 is only sorted, and 1999 is sorted but its restriction is deleted. The
// steps share one query, so their order matters.
TEST(LongitudinalYears, AYearInUseStaysTicked) {
  Query q(kLongitudinalYear);
  q.Variable("age26");
  for (const char* y : {"1996", "1997", "1998", "1999"}) q.ClickYear(y, true);
  EXPECT_TRUE(q.RestrictAndOrder());
  q.Restriction("age26_1997 equals 5");
  q.Restriction("age26_1999 equals 5", /*deleted=*/true);  // a removed restriction keeps nothing
  q.Restriction("incfl34_1997 equals 1998");               // the year in a value counts too
  q.SortKey("age26", "1997");
  q.SortKey("age26", "1996");
  q.SortKey("sex26", "1996");
  q.SortKey("sex26", "1999");

  // Restricted and sorted: I00024 only, no sort key deleted.
  EXPECT_FALSE(q.ClickYear("1997", false));
  EXPECT_EQ(q.d.screen.MessageCodes(), Strings{"I00024"});
  EXPECT_EQ(q.SortYears().size(), 4u);
  // Restricted through a value.
  EXPECT_FALSE(q.ClickYear("1998", false));

  // Sorted only: W00002; Cancel keeps the year, OK drops every sort key of it.
  q.d.screen.Clear();
  q.d.screen.Answer(frame::kAnswerCancel);
  EXPECT_FALSE(q.ClickYear("1996", false));
  q.d.screen.Answer(frame::kAnswerOk);
  EXPECT_TRUE(q.ClickYear("1996", false));
  EXPECT_EQ(q.d.screen.MessageCodes(), (Strings{"W00002", "W00002"}));
  // Both 1996 keys, of age26 and of sex26, are gone, and the other two keep their order.
  EXPECT_EQ(q.SortYears(), (Strings{"1997", "1999"}));
  EXPECT_EQ(q.Ticked(), (Strings{"1999", "1998", "1997"}));

  // The restriction removed earlier does not keep 1999, but its sort key does.
  q.d.screen.Clear();
  q.d.screen.Answer(frame::kAnswerOk);
  EXPECT_TRUE(q.ClickYear("1999", false));
  EXPECT_EQ(q.SortYears(), Strings{"1997"});
}

// A year without a variable is not enough, and at the end a variable without a year is not enough
// either. A cross-sectional query differs in this last point.
TEST(LongitudinalYears, RestrictAndOrderNeedAYearAndAVariable) {
  Query q(kLongitudinalYear);
  q.ClickYear("2000", true);
  EXPECT_FALSE(q.RestrictAndOrder());
  q.Variable("age26");
  q.ClickYear("2001", true);
  EXPECT_TRUE(q.RestrictAndOrder());
  q.ClickYear("2000", false);
  q.ClickYear("2001", false);
  EXPECT_FALSE(q.RestrictAndOrder());
}

// The ticked years start one year before the label does: panel 1 is labelled 1993-1998 but ticks
// 1992 to 1998.
struct PanelCase {
  Data data;
  const char* panel;
  int first, last;  // years ticked
};

// Shown as the case it is in test names.
void PrintTo(const PanelCase& c, std::ostream* os) {
  *os << (c.data == Data::kFull ? "panel " : "to 1996 panel ") << c.panel;
}

// Serves the parameterized test only. The plain tests of the same suite name do not use this
// class, and the instantiated ones run under the prefix "Panels/".
class PanelYears : public ::testing::TestWithParam<PanelCase> {};

TEST_P(PanelYears, AreTheExtractionYearsOfThePanel) {
  const PanelCase& c = GetParam();
  Query q(kLongitudinalPanel, c.data);
  EXPECT_TRUE(q.ClickPanel(c.panel, true));
  // The bare panel is stored, "1+2" and not "1+2 (1996-1998)".
  EXPECT_EQ(q.d.p->g.gcPanel, c.panel);
  EXPECT_EQ(q.Ticked(), Span(c.first, c.last));
}

// A combined panel ticks the years its parts share: 1992-1998 and 1995-2001 give 1995-1998 for
// "1+2". With data to 1996, panel 1 stops at 1996 instead of 1998.
INSTANTIATE_TEST_SUITE_P(Panels, PanelYears,
                         ::testing::Values(PanelCase{Data::kFull, "1", 1992, 1998},
                                           PanelCase{Data::kFull, "2", 1995, 2001},
                                           PanelCase{Data::kFull, "3", 1998, 2004},
                                           PanelCase{Data::kFull, "1+2", 1995, 1998},
                                           PanelCase{Data::kFull, "2+3", 1998, 2001},
                                           // The latest year caps the panel.
                                           PanelCase{Data::kFull, "4", 2001, 2004},
                                           PanelCase{Data::kTo1996, "1", 1992, 1996}),
                         velk::test::NamedByPrintTo());

TEST(PanelYears, TheLabelsShowThePanelFromItsSecondYear) {
  Query q(kLongitudinalPanel);
  EXPECT_EQ(q.d.Column("tblPanel", "cPanel"),
            (Strings{"1 (1993-1998)", "2 (1996-2001)", "1+2 (1996-1998)", "3 (1999-2004)",
                     "2+3 (1999-2001)", "4 (2002-2004)", "3+4 (2002-2004)"}));
}

TEST(PanelYears, APanelReplacesAnotherOnlyInAQueryWithoutRestrictionsOrSortKeys) {
  Query q(kLongitudinalPanel);
  q.ClickPanel("2", true);
  // With nothing built on panel 2 yet, the change goes through and unticks it.
  EXPECT_TRUE(q.ClickPanel("3", true));
  EXPECT_EQ(q.d.Where("tblPanel", "lchosen", "cPanel"), Strings{"3 (1999-2004)"});
  EXPECT_EQ(q.Ticked(), Span(1998, 2004));

  q.SortKey("age26", "");  // any sort key, with a year or without
  // Cleared by hand so that the last check can only pass if the refused click itself enables the
  // button.
  q.d.p->save_button_enabled = false;
  EXPECT_FALSE(q.ClickPanel("1", true));
  EXPECT_EQ(q.d.screen.MessageCodes(), Strings{"I00057"});
  EXPECT_EQ(q.d.Where("tblPanel", "lchosen", "cPanel"), Strings{"3 (1999-2004)"});
  EXPECT_EQ(q.d.p->g.gcPanel, "3");
  EXPECT_EQ(q.Ticked(), Span(1998, 2004));
  EXPECT_TRUE(q.d.p->save_button_enabled);  // a refused click still changes the query
}

TEST(PanelYears, UntickingThePanel) {
  Query q(kLongitudinalPanel);
  q.Variable("age26");
  q.ClickPanel("2+3", true);
  EXPECT_TRUE(q.RestrictAndOrder());
  // 2000 lies within the years of panel 2+3, 1998 to 2001, so this restriction holds the whole
  // panel.
  q.Restriction("age26_2000 equals 5");
  EXPECT_FALSE(q.ClickPanel("2+3", false));
  EXPECT_EQ(q.d.screen.MessageCodes(), Strings{"I00056"});
  EXPECT_EQ(q.Ticked(), Span(1998, 2001));

  // Emptying the restrictions leaves the sort key as the only possible reason for the next
  // refusal.
  q.d.p->session.Area("tblwhere").Zap();
  q.SortKey("age26", "1999");  // a sorted year keeps the panel too, without W00002
  q.d.screen.Clear();
  EXPECT_FALSE(q.ClickPanel("2+3", false));
  EXPECT_EQ(q.d.screen.MessageCodes(), Strings{"I00056"});

  q.d.p->session.Area("tblordby").Zap();
  EXPECT_TRUE(q.ClickPanel("2+3", false));
  EXPECT_TRUE(q.Ticked().empty());
  EXPECT_EQ(q.d.p->g.gcPanel, "");
  EXPECT_FALSE(q.RestrictAndOrder());
}

TEST(DisableYear, ActsInALongitudinalQueryByYearsOnly) {
  // These two types must come through the call with the validity of their years unchanged.
  for (int type : {kCrossSectional, kLongitudinalPanel}) {
    Query q(type);
    const Strings before = q.d.Column("tblyear", "lvalid");
    disableyear(*q.d.q);
    EXPECT_EQ(q.d.Column("tblyear", "lvalid"), before) << type;
  }
  Query q(kLongitudinalYear);
  // A change of data directory makes every year valid again.
  q.d.p->session.Area("tblyear").SetFilter("");
  // The filter is lifted beforehand so that the years it hid are reached too.
  q.d.p->session.Area("tblyear").ReplaceAll({{"lvalid", ".T."}});
  q.d.Tick("tblyear", "cyear", "1991", true);
  // The call filters the grid again from 1992 on, which hides the 1991 ticked just before.
  disableyear(*q.d.q);
  EXPECT_EQ(q.d.Column("tblyear", "cyear", false), Span(1992, 2004));
  EXPECT_EQ(q.d.Where("tblyear", "lchosen", "cyear"), Strings{});  // the filter hides 1991
  q.d.p->session.Area("tblyear").SetFilter("");
  EXPECT_EQ(q.d.Where("tblyear", "lchosen", "cyear"), Strings{"1991"});  // its tick stays
}

}  // namespace
}  // namespace velk::definition
