// The language switch over a small catalogue: rows applied in stored order through the registry,
// multi-valued rows, appended globals, the restriction lines rewritten, disabled entries kept.

#include "frame/language.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/session/session.h"
#include "frame/enabling.h"
#include "frame/testing/program_fixture.h"
#include "frame/text.h"

namespace velk::frame {
namespace {

using engine::Value;

Value T(std::string_view s) { return Value::Text(s); }
Value N(int n) { return Value::Int(n); }

// Fills a catalogue with rows of each kind and registers setters that keep the last text given to
// each path, so a test reads from `texts` what the switch would have shown.
class LanguageTest : public ::testing::Test {
 protected:
  LanguageTest() {
    engine::Session& s = f.p->session;
    s.OpenDatabaseFile(f.programdir / "systemdb");
    for (const char* t : {"tbltrans", "tbloper", "tblwhere"}) {
      s.Use(t, {.mode = engine::dbf::OpenMode::kExclusive, .alias = t});
    }
    s.Area("tblwhere").SetHideDeleted(true);
    // The arguments are path, kind, value number, multi-valued, English, French and variable. This
    // row and the next differ in number, and gnVariablecaption decides which one applies.
    Trans("FrmVariables.Caption", 1, 1, true, "Variables:", "Variables :", "gcfnamewithoutpath");
    Trans("FrmVariables.Caption", 1, 2, true, "Search:", "Recherche :", "gcfnamewithoutpath");
    Trans("TbrRetrieval.cmdFind.ToolTipText", 1, 0, false, "Search", "Rechercher", "");
    Trans("mnuquery", 2, 0, false, "\\<Query", "\\<Requ\xEAte", "");
    Trans("query", 3, 3, false, "\\<Save", "\\<Sauvegarder", "");
    Trans(std::string(kAndOrPath), 1, 1, true, "AND", "ET", "");
    Trans(std::string(kAndOrPath), 1, 2, true, "OR", "OU", "");
    Trans("FrmAbout.lblVersion2.Caption", 1, 0, false, "1.0", "1.0", "");  // form not built
    Trans("TbrRetrieval.cmdFind.Shape", 9, 0, false, "x", "y", "");        // never applied
    // The order matters: equals comes before not equals, which contains it, so the lines translate
    // properly only if the rewrite takes the operators from the last one back.
    for (auto [e, f2] : {std::pair{"equals", "\xE9gal"},
                         {"not equals", "pas \xE9gal"},
                         {"more than", "plus que"}}) {
      s.Area("tbloper").Append({T(e), T(f2)});
    }
    for (const char* path :
         {"FrmVariables.Caption", "TbrRetrieval.cmdFind.ToolTipText", "frmFind.Caption"}) {
      const std::string key = path;
      // The closure keeps its own copy of the key. Only these setters add to `order`; the pad and
      // the bar below write to `texts` alone.
      f.p->paths.Add(path, [this, key](std::string_view t) {
        texts[key] = std::string(t);
        order.push_back(key);
      });
    }
    f.p->paths.AddPad("mnuquery", [this](std::string_view t) { texts["mnuquery"] = t; });
    f.p->paths.AddBar("query", 3, [this](std::string_view t) { texts["query.3"] = t; });
    f.p->g.gcfnamewithoutpath = "NEW QUERY";
  }
  void Trans(const std::string& path, int type, int valueno, bool multi, std::string_view e,
             std::string_view fr, std::string_view var) {
    f.p->session.Area("tbltrans")
        .Append({T(path), N(type), N(valueno), Value::Logical(multi), T(e), T(fr), T(var)});
  }
  // Each row starts with the join word XX, which is in neither language, so a row the rewrite
  // reached can be told from one it skipped.
  void Where(int nandor, std::string_view line) {
    f.p->session.Area("tblwhere").Append({T("XX"), N(nandor), T(line), N(0), N(0)});
  }
  Program& p() { return *f.p; }
  std::vector<std::string> Lines() { return f.Column("tblwhere", "cwhereline", false); }
  std::vector<std::string> Joins() { return f.Column("tblwhere", "CAndOr", false); }

  testing::ProgramFixture f;
  std::map<std::string, std::string> texts;
  std::vector<std::string> order;
};

TEST_F(LanguageTest, AppliesEveryRowInTheLanguageInForce) {
  // Picks the search caption; the row numbered 1 for the same path must not be applied.
  f.p->g.gnVariablecaption = 2;
  f.p->chosenlang = f.p->g.gclanguage = "F";
  setlang2(*f.p);
  EXPECT_EQ(f.p->g.gcfnamewithoutpath, "NOUVELLE REQU\xCATE");
  // The name is already French here, which shows that the placeholder was exchanged before the
  // captions were built.
  EXPECT_EQ(texts["FrmVariables.Caption"], "Recherche : NOUVELLE REQU\xCATE");
  EXPECT_EQ(texts["TbrRetrieval.cmdFind.ToolTipText"], "Rechercher");
  EXPECT_EQ(texts["mnuquery"], "\\<Requ\xEAte");
  EXPECT_EQ(texts["query.3"], "\\<Sauvegarder");
  // Stored order; of the multi-valued rows only the one in force.
  EXPECT_EQ(order,
            (std::vector<std::string>{"FrmVariables.Caption", "TbrRetrieval.cmdFind.ToolTipText"}));
  // Neither the FrmAbout row nor the row of kind 9 may cause a report: the first is passed over as
  // a form not built, the second is refused by RowApplies.
  EXPECT_TRUE(f.screen.shown().empty());
  EXPECT_FALSE(f.p->session.exact());

  // The language button's own caption is not registered in this fixture, so the Click skips that
  // step and goes straight on to setlang2.
  CmdChooseLang_Click(*f.p);
  EXPECT_EQ(f.p->chosenlang, "E");
  EXPECT_EQ(f.p->g.gclanguage, "E");
  EXPECT_EQ(f.p->g.gcfnamewithoutpath, "NEW QUERY");
  EXPECT_EQ(texts["FrmVariables.Caption"], "Search: NEW QUERY");
  EXPECT_EQ(texts["mnuquery"], "\\<Query");

  // A saved query keeps its name.
  f.p->g.gcfnamewithoutpath = "MYQUERY";
  CmdChooseLang_Click(*f.p);
  EXPECT_EQ(texts["FrmVariables.Caption"], "Recherche : MYQUERY");
}

TEST_F(LanguageTest, ARowNamingNothingIsReportedAndTheRestApplied) {
  Trans("TbrRetrieval.cmdFind.Caption", 1, 0, false, "Find", "Trouver", "");
  Trans("TbrRetrieval.cmdnone.ToolTipText", 1, 0, false, "x", "y", "");
  Trans("mnunone", 2, 0, false, "x", "y", "");
  Trans("FrmSubthem.Caption", 1, 0, false, "x", "y", "");  // a misspelt form is no missing form
  f.p->chosenlang = "F";
  setlang2(*f.p);
  size_t fatal = 0;
  for (const auto& s : f.screen.shown()) fatal += s.kind == ScriptedScreen::Kind::kFatal;
  // One report for each of the four rows added above. TbrRetrieval.cmdFind is registered with its
  // ToolTipText only, so its Caption names nothing either.
  EXPECT_EQ(fatal, 4u);
  EXPECT_EQ(texts["TbrRetrieval.cmdFind.ToolTipText"], "Rechercher");
}

TEST_F(LanguageTest, RewritesRestrictionWords) {
  Where(1, "age26 not equals 5");
  Where(2, "sex26 equals 1");
  Where(1, "(age26 more than 20)");
  Where(2, "gone equals 1");
  // Append left its new row current, so this deletes record 4, the "gone" line.
  f.p->session.Area("tblwhere").Delete();
  f.p->session.Area("tblwhere").Go(1);

  const std::vector<std::string> english_lines = Lines();
  setlang2(*f.p);  // no change of language: nothing moves but the first join word
  EXPECT_EQ(Lines(), english_lines);
  // The first join word is stored as blanks and reads as empty here; nandor 2 gives OR and nandor
  // 1 gives AND, each in place of XX.
  EXPECT_EQ(Joins(), (std::vector<std::string>{"", "OR", "AND"}));

  f.p->chosenlang = "F";
  f.p->session.Area("tblwhere").Go(2);
  // With tbloper current, the GoTop that ends setlang2's restore moves tbloper and leaves tblwhere
  // on record 2.
  f.p->session.Select("tbloper");
  setlang2(*f.p);
  EXPECT_EQ(f.p->session.current()->alias(), "tblwhere");
  // The rewrite steps through all four records, so record 2 comes back only through its guard.
  EXPECT_EQ(f.p->session.Area("tblwhere").Recno(), 2u);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"age26 pas \xE9gal 5", "sex26 \xE9gal 1",
                                               "(age26 plus que 20)"}));
  EXPECT_EQ(Joins(), (std::vector<std::string>{"", "OU", "ET"}));

  f.p->chosenlang = "E";
  setlang2(*f.p);
  // The way back depends on the operator order too, since "pas égal" contains "égal"; the lines
  // must come out exactly as they began.
  EXPECT_EQ(Lines(), english_lines);
  // The deleted row is left as it was.
  engine::WorkArea& w = f.p->session.Area("tblwhere");
  w.Go(4);
  // XX survives because the rewrite tests Deleted before it replaces anything.
  EXPECT_EQ(RTrim(w.Get("CAndOr").text()), "XX");
}

TEST_F(LanguageTest, DisabledEntriesStayDisabled) {
  std::map<std::string, bool> shown;
  p().commands.AddMenuEntry({.pad = "mnuquery"}, [&](bool on) { shown["mnuquery"] = on; });
  p().commands.AddMenuEntry({.popup = "query", .bar = 3}, [&](bool on) { shown["query.3"] = on; });
  p().commands.SetClick("cmdsavequery", [] {});
  MenuBuilt(p());
  initmenuflags(p());
  // Disabling the tool button must also turn off bar 3 of the query menu, the entry watched below.
  disabletoolbutton(p(), "cmdsavequery");
  // Both directions are tried, because relabelling enables an entry each time and resetmenu has to
  // disable bar 3 again. The pad, never disabled, shows that the others stay on.
  for (const char* lang : {"F", "E"}) {
    p().chosenlang = lang;
    setlang2(p());
    EXPECT_FALSE(shown["query.3"]) << lang;
    EXPECT_TRUE(shown["mnuquery"]) << lang;
  }
}

TEST_F(LanguageTest, Changemultivalue) {
  std::string andor;
  // The fixture leaves this path unregistered, so the test adds a setter to catch the caption.
  p().paths.Add(kAndOrPath, [&](std::string_view t) { andor = t; });
  p().chosenlang = "F";
  // The form name plays no part for this control, and its own name matches in any case; value 2 in
  // French is OU.
  changemultivalue(p(), "cmdandor", "anything", 2);
  EXPECT_EQ(andor, "OU");
  EXPECT_TRUE(p().session.exact());
  changemultivalue(p(), "CmdAndOr", "", 1);
  EXPECT_EQ(andor, "ET");
  changemultivalue(p(), "CmdAndOr", "", 3);  // no such row
  // ET from the previous call stands: without a matching row the setter is not called, not even
  // with an empty text.
  EXPECT_EQ(andor, "ET");
}

}  // namespace
}  // namespace velk::frame
