/*
 * Exercises the options and weight dialogs without a view, by calling their handlers as a form
 * would and checking the state, the messages and the runs that follow. Each test builds its own
 * Dialogs, whose submitquery service only records what a run would have been started with. Answers
 * to messages are scripted before the click that raises them, because the handler reads the answer
 * before it returns.
 */
#include "definition/run_dialogs.h"

#include <gtest/gtest.h>

#include "definition/commands.h"
#include "definition/testing/query.h"
#include "frame/enabling.h"
#include "frame/window_set.h"

namespace velk::definition {
namespace {

using testing::Query;
using Strings = std::vector<std::string>;

// A query with its dialogs installed and the options dialog already open, so a test can begin with
// a tick or a click. The callback keeps a pointer to this object, which therefore has to stay in
// place.
struct Dialogs : Query {
  explicit Dialogs(int type = kCrossSectional, const char* unit = "01")
      : Query(type, unit), r(*d.q) {
    InstallDialogs(r);
    d.p->services.submitquery = [this] {
      // One entry per run: "default out" means the default weight with out-of-scope respondents
      // included.
      runs.push_back(d.p->g.gcWeight + (d.p->g.glOutofscope ? " out" : ""));
    };
    // A longitudinal query needs at least two years, so both of its types get two.
    Years(type == kCrossSectional ? Strings{"1996"} : Strings{"1996", "1997"});
    Variables({"age26"});
    // View Results has disabled the commands before it shows the dialog.
    for (const char* k : {"mnuquery", "cmdnewquery", "cmdopenquery", "cmdviewresults"}) {
      // New and Open are disabled as well, so that a test can see them stay disabled after Back.
      DisableCommand(*d.p, k);
    }
    frmOptions_Show(r);
  }
  RunDialogs r;
  Strings runs;
};

TEST(OptionsDialog, OutOfScopeOnlyForLongitudinalByYears) {
  {
    Dialogs t(kCrossSectional);
    t.d.p->g.glOutofscope = true;  // as loaded with a saved query
    // The constructor showed the dialog before the global was set, so the set-up has to run again
    // to meet the new value.
    frmOptions_GotFocus(t.r);
    EXPECT_FALSE(t.r.o.outofscope_enabled || t.r.o.outofscope);
    frmOptions_cmdOK_Click(t.r);
    EXPECT_EQ(t.runs, Strings{"default out"});  // glOutofscope left as it was
    EXPECT_FALSE(t.r.o.visible);
  }
  {
    Dialogs t(kLongitudinalYear);
    EXPECT_TRUE(t.r.o.outofscope_enabled);
    EXPECT_FALSE(t.r.o.outofscope);
    t.r.o.outofscope = true;
    frmOptions_cmdOK_Click(t.r);
    EXPECT_EQ(t.runs, Strings{"default out"});
    // With gcWeight at "default", Submit runs without asking Q00009.
    EXPECT_TRUE(t.d.screen.MessageCodes().empty());
  }
  {
    Dialogs t(kLongitudinalPanel);
    EXPECT_FALSE(t.r.o.outofscope_enabled);
  }
}

TEST(OptionsDialog, WeightSelectionMustBeTickedAnewEachTime) {
  Dialogs t;
  t.r.o.weight = true;
  frmOptions_GotFocus(t.r);  // the user came back from another window
  EXPECT_FALSE(t.r.o.weight);
  t.r.o.weight = true;
  frmOptions_cmdOK_Click(t.r);
  // The tick sends Submit to the weight dialog, and no run starts until a weight button is used.
  EXPECT_TRUE(t.runs.empty());
  EXPECT_TRUE(t.r.w.visible);
  EXPECT_EQ(t.r.w.default_weight, "icswt26");
  EXPECT_FALSE(t.r.w.chosen_shown);
}

TEST(OptionsDialog, AnotherWeightInForceAsksFirst) {
  Dialogs t;
  t.d.p->g.gcWeight = "ilbwt26";
  t.d.screen.Answer(frame::kAnswerYes);
  frmOptions_cmdOK_Click(t.r);
  EXPECT_EQ(t.runs, Strings{"ilbwt26"});

  // The first run left gcWeight at "ilbwt26", so the second Submit has to ask again.
  frmOptions_Show(t.r);
  t.d.screen.Answer(frame::kAnswerNo);
  frmOptions_cmdOK_Click(t.r);
  EXPECT_EQ(t.d.screen.MessageCodes(), (Strings{"Q00009", "Q00009"}));
  // Still the one run from the Yes above; No started none.
  EXPECT_EQ(t.runs.size(), 1u);
  EXPECT_TRUE(t.r.w.visible);
  EXPECT_EQ(t.r.w.default_weight, "icswt26");
  EXPECT_TRUE(t.r.w.chosen_shown);
  EXPECT_EQ(t.r.w.chosen, "ilbwt26");
}

TEST(OptionsDialog, BackGivesTheCommandsBackButNewAndOpen) {
  Dialogs t;
  SetOutputOption(t.r, "zipfiles", true);
  frmOptions_cmdCancel_Click(t.r);
  EXPECT_TRUE(t.runs.empty());
  EXPECT_FALSE(t.r.o.visible);
  EXPECT_TRUE(CommandEnabled(*t.d.p, "mnuquery") && CommandEnabled(*t.d.p, "cmdviewresults"));
  EXPECT_FALSE(CommandEnabled(*t.d.p, "cmdnewquery") || CommandEnabled(*t.d.p, "cmdopenquery"));
  EXPECT_EQ(t.d.p->g.gcWeight, "default");

  // Without a run installed, Submit gives the commands back too.
  t.d.p->services.submitquery = nullptr;
  // The first Back enabled this command. Unless it is disabled again, the last check would pass
  // even if Submit did nothing.
  DisableCommand(*t.d.p, "cmdviewresults");
  frmOptions_Show(t.r);
  frmOptions_cmdOK_Click(t.r);
  EXPECT_TRUE(CommandEnabled(*t.d.p, "cmdviewresults"));
}

TEST(OptionsDialog, OutputOptionsOutliveARestart) {
  Dialogs t;
  std::map<std::string, bool> set;
  bool on = false;
  for (const OutputOption& o : kOutputOptions) {
    // The values alternate, so a reader that gave the same answer for every field would fail.
    set[std::string(o.field)] = on;
    SetOutputOption(t.r, o.field, on);
    on = !on;
  }
  // The first program lets go of its tables before a second one loads them from the same
  // directory, so the values read below come from the files and not from the first program's
  // state.
  frame::ReleaseWindowSet(*t.d.p);
  frame::ScriptedScreen screen;
  frame::Program again(t.d.programdir, screen);
  again.testenvironment = true;
  ASSERT_EQ(frame::WindowSetLoad(again), frame::LoadResult::kLoaded);
  // The dialogs are not installed here: reading an option needs only the loaded tables.
  QueryScreens q(again);
  RunDialogs r(q);
  for (const OutputOption& o : kOutputOptions) {
    EXPECT_EQ(OutputOptionOn(r, o.field), set[std::string(o.field)]) << o.field;
  }
  frame::ReleaseWindowSet(again);
}

TEST(WeightDialog, UseChosenNeedsAShownWeight) {
  Dialogs t(kLongitudinalYear);
  t.r.o.weight = true;
  frmOptions_cmdOK_Click(t.r);
  EXPECT_EQ(t.r.w.default_weight, "ilwcp26");  // 1996 and 1997
  t.d.screen.Answer(frame::kAnswerCancel);     // whatever the answer, the dialog stays
  // gcWeight is "default", so the dialog opened with no chosen weight and the button has nothing
  // to use.
  frmWeight_cmdChosen_Click(t.r);
  EXPECT_EQ(t.d.screen.MessageCodes(), Strings{"W00005"});
  EXPECT_TRUE(t.r.w.visible);
  EXPECT_EQ(t.d.p->g.gcWeight, "default");

  EXPECT_EQ(WeightList(t.r).front(), "icswt26");
  frmWeight_lstWeight_Click(t.r, "ilgwt26");
  frmWeight_LostFocus(t.r);  // left for another window: the pick is gone
  t.d.screen.Answer(frame::kAnswerOk);
  frmWeight_cmdChosen_Click(t.r);
  // The second W00005 shows that losing focus dropped the pick; picking again makes the same
  // button run.
  EXPECT_EQ(t.d.screen.MessageCodes().size(), 2u);
  frmWeight_lstWeight_Click(t.r, "ilgwt26");
  frmWeight_cmdChosen_Click(t.r);
  EXPECT_EQ(t.runs, Strings{"ilgwt26"});
  EXPECT_FALSE(t.r.w.visible);

  frmOptions_Show(t.r);
  // Ticked after the show, which clears it. The tick also takes Submit past Q00009, although
  // "ilgwt26" is still in force.
  t.r.o.weight = true;
  frmOptions_cmdOK_Click(t.r);
  frmWeight_cmdDefault_Click(t.r);
  EXPECT_EQ(t.runs, (Strings{"ilgwt26", "default"}));
}

TEST(WeightDialog, BackThenBackRunsNothing) {
  Dialogs t;
  t.r.o.weight = true;
  frmOptions_cmdOK_Click(t.r);
  // A pick changes only the dialog's state; gcWeight would take it from Use Chosen Weight, which
  // is not clicked here.
  frmWeight_lstWeight_Click(t.r, "ilbwt26");
  frmWeight_cmdBack_Click(t.r);
  EXPECT_FALSE(t.r.w.visible);
  EXPECT_TRUE(t.r.o.visible);
  frmOptions_cmdCancel_Click(t.r);
  EXPECT_TRUE(t.runs.empty());
  EXPECT_EQ(t.d.p->g.gcWeight, "default");
}

}  // namespace
}  // namespace velk::definition
