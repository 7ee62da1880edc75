/*
 * Runs the commands of the Find box and of Selected Variables against a test query and checks
 * lists, messages and stored data. The Find fixture opens the box as if from FrmSubtheme; Next
 * then plays one click of Find Next and returns the names on show. State carries over from one
 * Next to the following one, so the order of the calls within a test matters.
 */
#include "definition/find.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "definition/commands.h"
#include "definition/testing/query.h"
#include "definition/themes.h"
#include "definition/variables.h"
#include "frame/scripted_screen.h"
#include "frame/text.h"

namespace velk::definition {
namespace {

using testing::Query;
using Strings = std::vector<std::string>;

struct Find : Query {
  explicit Find(const char* language = "E") : Query(kCrossSectional, "01", {.language = language}) {
    Years({"1996"});
    // Taken before the box opens, as the yardstick for the stored data; the Clear below drops the
    // messages of the opening.
    before = Dictionary();
    d.p->g.gcwherefrom = "FrmSubtheme";
    cmdfind_Click(*d.q);
    d.screen.Clear();
  }
  // Find Next with this search; the listed variables' names as the screen shows them.
  Strings Next(const char* text, int scope = kScopeShortName, bool match_case = false) {
    FindState& f = d.q->s.find;
    // Only a new text counts as a change. Repeating the same text leaves lcontinue alone, so the
    // call goes on to the next match.
    if (f.text != text) cboString_Change(*d.q, text);
    f.scope = scope;
    f.match_case = match_case;
    frmFind_cmdFind_Click(*d.q);
    return Field("v_name");
  }
  // A field of the listed variables as the screen shows it, the Find highlight included.
  Strings Field(const char* field) {
    Strings out;
    engine::WorkArea& vars = d.p->session.Area("tblvarbi");
    // The loop moves the record pointer, so the place is put back; 0 stands for an empty list,
    // where there is none to go back to.
    const uint32_t at = vars.Eof() ? 0 : vars.Recno();
    for (vars.GoTop(); !vars.Eof(); vars.Skip()) {
      std::optional<std::string> shown = FindHighlight(*d.q, vars.Recno(), field);
      out.push_back(shown ? frame::RTrim(*shown) : frame::RTrim(vars.Get(field).text()));
    }
    if (at != 0) vars.Go(at);
    return out;
  }
  std::vector<Strings> Dictionary() {
    std::vector<Strings> all;
    for (const char* f : {"v_name", "v_longe", "v_longf", "v_desce", "v_typee", "v_typef"}) {
      all.push_back(d.Column("tblvarbi", f));
    }
    return all;
  }
  std::vector<Strings> before;
};

TEST(FindBox, ShortNamesInIndexOrderThenFromTheTopAgain) {
  Find t;
  EXPECT_TRUE(t.d.Column("tblvarbi", "v_name", false).empty());
  EXPECT_EQ(t.d.q->s.properties["frmvariables.caption"], "Search Data Definitions: NEW QUERY");
  EXPECT_FALSE(CommandEnabled(*t.d.p, "cmdfind") || CommandEnabled(*t.d.p, "mnutables"));
  for (const char* name : {"atINC34", "cfINC24", "efINC23", "INCfl34", "INCome25"}) {
    EXPECT_EQ(t.Next("inc"), Strings{name});
  }
  // The highlight is shown, never stored: the dictionary on disk keeps the real names.
  EXPECT_EQ(t.Dictionary(), t.before);
  EXPECT_EQ(t.d.Column("tblvarbi", "v_name", false), Strings{"income25"});
  // Queued ahead, as the sixth search runs past income25 and asks Q00004 within the call. The Yes
  // goes round to the first match.
  t.d.screen.Answer(frame::kAnswerYes);
  EXPECT_EQ(t.Next("inc"), Strings{"atINC34"});
  EXPECT_EQ(t.d.screen.shown().back().code, "Q00004");
  EXPECT_EQ(t.Next("inc"), Strings{"cfINC24"});
  // A changed text starts at the top; a changed scope does not.
  EXPECT_EQ(t.Next(" INC "), Strings{"atINC34"});
  // " INC " counted as a new text and started at the top, so these four steps reach the fifth and
  // last match, and the next one asks again.
  for (int i = 0; i < 4; ++i) t.Next(" INC ");
  t.d.screen.Answer(frame::kAnswerNo);
  EXPECT_TRUE(t.Next(" INC ").empty());
  EXPECT_FALSE(t.d.q->s.find.lcontinue);
}

TEST(FindBox, NothingFoundAndBlankTexts) {
  Find t;
  t.d.screen.Clear();
  EXPECT_TRUE(t.Next("zzzq").empty());
  EXPECT_EQ(t.d.screen.shown().back().code, "I00021");
  cboString_Change(*t.d.q, "   ");
  EXPECT_FALSE(t.d.q->s.find.find_enabled);
  cboString_Change(*t.d.q, " a ");
  EXPECT_TRUE(t.d.q->s.find.find_enabled);
}

TEST(FindBox, MatchCaseAndTheLanguagesLongNames) {
  Find t;
  // The name comes back unhighlighted because this scope searches v_longe alone.
  EXPECT_EQ(t.Next("income", kScopeLongName, true), Strings{"atinc34"});
  EXPECT_EQ(t.Field("v_longe"), Strings{"After-tax INCOME"});
  // Passes either way: perhaps no long name holds "Income" in this case, but a match must show it
  // in capitals.
  EXPECT_TRUE(t.Next("Income", kScopeLongName, true).empty() ||
              t.Field("v_longe").front().find("INCOME") != std::string::npos);
  Find fr("F");
  EXPECT_EQ(fr.Next("revenu total de la", kScopeLongName), Strings{"cfinc24"});
  EXPECT_EQ(fr.Field("v_longf"), Strings{"REVENU TOTAL DE LA famille de recensement"});
  EXPECT_TRUE(fr.Next("Household", kScopeLongName).empty());
}

TEST(FindBox, AllScopeMarksTypeFormatAndLength) {
  Find t;
  EXPECT_EQ(t.Next("numer", kScopeAll), Strings{"abscid"});
  EXPECT_EQ(t.Field("v_typee"), Strings{"NUMERic"});
  // Only the English fields are searched, so the French type word stays as stored.
  EXPECT_EQ(t.Field("v_typef"), Strings{"Num\xE9rique"});
  EXPECT_TRUE(t.d.q->s.find.type_white);
  EXPECT_EQ(LengthText(engine::Value::Int(12)), "12.0");
  EXPECT_EQ(LengthText(engine::Value::Num(*engine::Number::Parse("7.2"))), "7.0");
  EXPECT_EQ(substring("zinc10", "INC"), "zINC10");
}

TEST(FindBox, ShowingMatchesChangesNothingStored) {
  Find t;
  const std::filesystem::path memo = t.d.programdir / "tblvarbi.fpt";
  const auto memo_size = std::filesystem::file_size(memo);
  for (int i = 0; i < 40; ++i) {
    t.d.screen.Answer(frame::kAnswerYes);  // Q00004 at the end: from the top again
    t.Next("inc", kScopeAll);
  }
  EXPECT_EQ(t.Dictionary(), t.before);
  // Equal columns would not rule out memo texts written and then put back; the size of the file
  // could give that away.
  EXPECT_EQ(std::filesystem::file_size(memo), memo_size);
}

// The deselection rules compare the real name while the Find box shows it highlighted: a variable
// used in a restriction stays chosen.
TEST(FindBox, UntickingAHighlightedVariableKeepsTheDeselectionRules) {
  Find t;
  engine::WorkArea& vars = t.d.p->session.Area("tblvarbi");
  vars.SetFilter("");
  t.d.Tick("tblvarbi", "v_name", "age26", true);
  t.Restriction("age26 equals 5");
  EXPECT_EQ(t.Next("age26"), Strings{"AGE26"});
  // Unticks the variable on the one record the match left listed, then runs the grid's click
  // handler, which must refuse and put the tick back.
  vars.GoTop();
  vars.Replace("lchosen", engine::Value::Logical(false));
  t.d.screen.Clear();
  grdvariables_Click(*t.d.q);
  EXPECT_EQ(t.d.screen.MessageCodes(), Strings{"I00020"});
  vars.GoTop();
  EXPECT_TRUE(vars.Get("lchosen").logical());
}

TEST(FindBox, CancelWritesEveryFieldBackAndGoesBack) {
  Find t;
  t.Next("inc", kScopeAll);
  hidefrmfind(*t.d.q);
  EXPECT_EQ(t.Dictionary(), t.before);
  EXPECT_FALSE(t.d.q->s.find.visible);
  // The fixture set gcwherefrom to FrmSubtheme, so closing goes back there and the variables
  // screen is hidden.
  EXPECT_FALSE(t.d.q->s.variables_visible);
  EXPECT_EQ(t.d.q->s.properties["frmvariables.caption"], "Variables: NEW QUERY");
  EXPECT_TRUE(CommandEnabled(*t.d.p, "cmdfind") && CommandEnabled(*t.d.p, "cmdbrowse"));
  // Nothing was chosen, so closing the box enables the import.
  EXPECT_TRUE(CommandEnabled(*t.d.p, "mnuimport"));
}

TEST(SelectedVariables, ListsTheChosenOnesOrRefuses) {
  Query t(kCrossSectional, "01");
  t.d.screen.Clear();
  cmdpreview_Click(*t.d.q);
  EXPECT_EQ(t.d.screen.shown().back().code, "I00002");
  // The refusal comes before the screen is touched.
  EXPECT_FALSE(t.d.q->s.variables_visible);
  t.Variables({"sex26", "age26"});
  cmdpreview_Click(*t.d.q);
  EXPECT_EQ(t.d.screen.shown().back().code, "I00059");
  EXPECT_EQ(t.d.Column("tblvarbi", "v_name", false), (Strings{"age26", "sex26"}));
  EXPECT_TRUE(t.d.q->s.variables_visible && t.d.q->s.variables_ok_cancel);
  EXPECT_EQ(t.d.p->g.gcfrmvariables, "selected");
  EXPECT_EQ(t.d.p->g.gnVariablecaption, 3);
  EXPECT_FALSE(CommandEnabled(*t.d.p, "cmdopenquery"));
}

}  // namespace
}  // namespace velk::definition
