#include "definition/newquery.h"

#include "definition/commands.h"
#include "definition/table_helpers.h"
#include "definition/themes.h"
#include "frame/error_trap.h"
#include "frame/guards.h"
#include "frame/language.h"

namespace velk::definition {
namespace {

// The guard's variables of each step that keeps a table's filter and row.
void ClearTicksKeepingPlace(frame::Program& p, std::string_view alias, std::string_view tag) {
  p.session.Select(alias);
  const std::string a = std::string(tag) + "area", r = std::string(tag) + "recno",
                    f = std::string(tag) + "filter";
  frame::recordcurrentdbf(p, a, r, f);
  engine::WorkArea& t = p.session.Area(alias);
  t.SetFilter("");
  t.ReplaceAll({{"lchosen", ".F."}});
  frame::restorecurrentdbf(p, a, r, f, tag);
}

void ChooseFirstUnit(frame::Program& p) {
  engine::WorkArea& units = p.session.Area("tblanaly");
  units.SetFilter("");
  units.ReplaceAll({{"lchosen", ".F."}});
  units.SetFilter(p.g.gllongitudinal ? "llong" : "lcross");
  units.GoTop();
  if (!units.Eof()) units.Replace("lchosen", engine::Value::Logical(true));
}

void SetTitles(QueryScreens& q) {
  frame::Program& p = q.p;
  p.g.gcfnamewithoutpath = NewQueryName(p.chosenlang);
  const std::string& name = p.g.gcfnamewithoutpath;
  q.s.properties["frmsubtheme.caption"] =
      std::string(p.InLanguage("VELK Data Retrieval System: ",
                               "Syst\xE8me d'extraction de donn\xE9"
                               "es de l'TAVO: ")) +
      name;
  q.s.properties["frmsubsubtheme.caption"] =
      std::string(p.InLanguage("Sub Sub Theme: ", "Sous Sous Th\xE8me: ")) + name;
  q.s.properties["frmvariables.caption"] = "Variables: " + name;
  p.g.gnVariablecaption = 1;
}

}  // namespace

std::string NewQueryName(std::string_view language) {
  return std::string(frame::IsFrench(language) ? frame::kNewQueryF : frame::kNewQueryE);
}

void newquery(QueryScreens& q, std::string_view origin) {
  frame::Program& p = q.p;
  frame::Globals& g = p.g;
  engine::Session& s = p.session;

  // 1. The query's files and settings.
  for (std::string* f :
       {&g.gcwheretbl, &g.gcordbytbl, &g.gcparmtbl, &g.gcyeartbl, &g.gcsqlfile, &g.gctxtfile}) {
    f->clear();
  }
  g.gcDataTable = std::string(frame::kSystemTable);
  g.gcWeight = "default";
  g.glSortvar = true;
  g.glOutofscope = false;
  g.glNewquery = true;

  // 2. The current table's state, given back at the end.
  frame::recordcurrentdbf(p, "lnnewarea", "lnnewrecno", "lcnewfilter");

  // 3. Captions of the language in force (before the name changes below).
  frame::setlang2(p);

  // 4-5. The unit of analysis and its combo.
  if (origin != "UNITANAL") {
    ChooseFirstUnit(p);
    q.s.unit_item = 1;
  }
  Redraw(q, Part::kUnits);

  // 6. Themes.
  ClearTicksKeepingPlace(p, "tbltheme", "lnnqtheme");
  if (origin == "CMDNEWQUERY") s.Area("tbltheme").SetFilter("");

  // 7. The name and the titles.
  SetTitles(q);

  // 8-9. Sub themes and sub sub themes.
  ClearTicksKeepingPlace(p, "tblsthem", "lnnqsthem");
  g.GCSubthemeCT_Code = TextOf(s.Area("tblsthem"), "ct_code");
  ClearTicksKeepingPlace(p, "tblssthm", "lnnqssthm");

  // 10. Years.
  engine::WorkArea& years = s.Area("tblyear");
  years.SetFilter("");
  years.ReplaceAll({{"lchosen", ".F."}});
  years.GoTop();
  years.SetFilter("lvalid");
  years.GoTop();

  // 11. Panels.
  engine::WorkArea& panels = s.Area("tblPanel");
  SetEvery(panels, "lchosen", false);
  panels.GoTop();

  // 12. Variables: the whole dictionary, with no order of an import left.
  engine::WorkArea& vars = s.Area("tblvarbi");
  vars.SetFilter("");
  vars.ReplaceAll({{"lchosen", ".F."}, {"lorderby", ".F."}, {"nsqlno", "0"}, {"nsequence", "0"}});
  vars.GoTop();

  // 13-14. Restrictions and sort keys, rows marked deleted included.
  s.Area("tblwhere").Zap();
  s.Area("tblordby").Zap();

  // 15. The table that was current on entry.
  frame::restorecurrentdbf(p, "lnnewarea", "lnnewrecno", "lcnewfilter", "newquery");

  // 16. Commands of a query without variables.
  EnableCommand(p, "mnuimport");
  NoVariablesChosen(p);

  // 17. Every form drawn again; no theme is ticked, so no sub theme is listed, and the variables
  // screen, whose list is now the whole dictionary, goes with the sub sub theme screen.
  q.s.subtheme_grid_visible = false;
  LeaveThemeScreens(q);
  Redraw(q, Part::kAll);
}

}  // namespace velk::definition
