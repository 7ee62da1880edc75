#include "queryfiles/open_query.h"

#include <map>
#include <sstream>

#include "definition/selection_rules.h"
#include "definition/table_helpers.h"
#include "definition/themes.h"
#include "definition/unit_type.h"
#include "definition/years.h"
#include "frame/data_dir.h"
#include "frame/enabling.h"
#include "frame/error_trap.h"
#include "frame/guards.h"
#include "frame/language.h"
#include "frame/messages.h"
#include "frame/rows.h"
#include "frame/text.h"
#include "queryfiles/getqueryname.h"
#include "queryfiles/query_file_set.h"
#include "queryfiles/save_commands.h"

namespace velk::queryfiles {
namespace {

using definition::Part;
using definition::QueryScreens;
using engine::Value;
using frame::LogicalOf;
using frame::TextOf;

bool InBadYears(std::string_view badyears, std::string_view year) {
  std::istringstream in{std::string(badyears)};
  for (std::string y; in >> y;) {
    if (y == year) return true;
  }
  return false;
}

void ClearTicks(engine::WorkArea& a) {
  a.SetFilter("");
  a.ReplaceAll({{"lchosen", ".F."}});
  a.GoTop();
}

// Steps 10 to 12 of the load: the years chosen as the saved query chose them.
void LoadYears(QueryScreens& q) {
  frame::Program& p = q.p;
  frame::Globals& g = p.g;
  engine::WorkArea& years = p.session.Area("tblyear");
  if (g.gcPanel != "0") {
    definition::setpanelyears(q);
    years.GoTop();
    return;
  }
  years.SetFilter("");
  years.ReplaceAll({{"lchosen", ".F."}});
  for (years.GoTop(); !years.Eof(); years.Skip()) {
    const std::string y = TextOf(years, "cyear");
    if (y >= definition::kFirstLongitudinalYear) continue;
    years.Replace("lvalid", Value::Logical(!g.gllongitudinal && !InBadYears(g.gcBadyears, y)));
  }
  years.GoTop();
  years.SetFilter("lvalid");
  std::string unusable = " ";
  for (const std::string& saved : ReadYears(p)) {
    bool found = false;
    for (years.GoTop(); !years.Eof(); years.Skip()) {
      if (TextOf(years, "cyear") == saved) {
        years.Replace("lchosen", Value::Logical(true));
        found = true;
        break;
      }
    }
    if (!found) unusable += saved + " ";
  }
  if (!frame::IsBlank(unusable)) frame::dispmess(p, "I00046", unusable);
  frame::setyearrange(p);
  years.GoTop();
}

void LoadPanel(frame::Program& p) {
  engine::WorkArea& panels = p.session.Area("tblPanel");
  definition::SetEvery(panels, "lchosen", false);
  if (p.g.gcPanel != "0") {
    for (panels.GoTop(); !panels.Eof(); panels.Skip()) {
      if (TextOf(panels, "cPanel").starts_with(p.g.gcPanel)) {
        panels.Replace("lchosen", Value::Logical(true));
        break;
      }
    }
  }
  panels.GoTop();
}

void LoadVariables(frame::Program& p) {
  const std::map<std::string, SavedVariable> saved = ReadVariables(p);
  engine::WorkArea& vars = p.session.Area("tblvarbi");
  vars.SetFilter("");
  vars.SetOrder("v_name");
  for (vars.GoTop(); !vars.Eof(); vars.Skip()) {
    const auto it = saved.find(TextOf(vars, "v_name"));
    const SavedVariable v = it == saved.end() ? SavedVariable{} : it->second;
    vars.Replace("lchosen", Value::Logical(v.lchosen));
    vars.Replace("lorderby", Value::Logical(v.lorderby));
    vars.Replace("nsequence", Value::Int(v.nsequence));
    vars.Replace("nsqlno", Value::Int(0));
  }
  vars.GoTop();
}

void LoadRows(frame::Program& p, std::string_view alias, const std::string& file) {
  engine::WorkArea& a = p.session.Area(alias);
  a.Zap();
  const engine::fs::Path path = engine::fs::Resolve(frame::ToPath(file));
  if (engine::fs::FileExists(path)) a.AppendFrom(path);
  a.GoTop();
}

// Steps 18 and 19: the saved unit among the units of the type, and the themes it offers.
void LoadUnitAndThemes(QueryScreens& q, std::string_view unit) {
  frame::Program& p = q.p;
  engine::WorkArea& units = p.session.Area("tblanaly");
  units.SetFilter(p.g.gllongitudinal ? "llong" : "lcross");
  q.s.unit_item = 0;
  int item = 0;
  uint32_t at = 0;
  for (units.GoTop(); !units.Eof(); units.Skip()) {
    ++item;
    if (TextOf(units, "cunitanno") == unit) {
      units.Replace("lchosen", Value::Logical(true));
      q.s.unit_item = item;
      at = units.Recno();
    }
  }
  if (at != 0) units.Go(at);
  definition::Redraw(q, Part::kUnits);

  definition::FilterThemes(q);
  engine::WorkArea& themes = p.session.Area("tbltheme");
  p.g.GCThemeCt_code = TextOf(themes, "ct_code");
  engine::WorkArea& subthemes = p.session.Area("tblsthem");
  const std::string offer = definition::OfferField(p, unit);
  subthemes.SetFilter(!offer.empty() && definition::IsPlainName(p.g.GCThemeCt_code)
                          ? offer + " AND RTRIM(Cpar_tcode) == \"" + p.g.GCThemeCt_code + "\""
                          : std::string(".F."));
  subthemes.GoTop();
  p.g.GCSubthemeCT_Code = TextOf(subthemes, "ct_code");
  p.session.Area("tblssthm").GoTop();
}

void Load(QueryScreens& q) {
  frame::Program& p = q.p;
  frame::Globals& g = p.g;
  engine::Session& s = p.session;

  // 6-7.
  g.glNewquery = false;
  definition::LeaveThemeScreens(q);
  definition::FrmSubtheme_Show(q);

  // 8-9.
  for (std::string_view t : {"tblanaly", "tbltheme", "tblsthem", "tblssthm"}) {
    ClearTicks(s.Area(t));
  }
  engine::WorkArea& vars = s.Area("tblvarbi");
  vars.SetFilter("");
  vars.ReplaceAll({{"lchosen", ".F."}, {"lorderby", ".F."}, {"nsqlno", "0"}, {"nsequence", "0"}});
  vars.GoTop();

  // 10.
  const QueryParameters parms = ReadParameters(p);
  g.gllongitudinal = parms.llong;
  g.gcWeight = parms.cWeight.empty() ? "default" : parms.cWeight;
  g.glSortvar = parms.lSort;
  g.glOutofscope = parms.lOutscope;
  g.gcPanel = parms.cPanel;

  // 11-17.
  LoadYears(q);
  LoadPanel(p);
  LoadVariables(p);
  LoadRows(p, "tblwhere", g.gcwheretbl);
  LoadRows(p, "tblordby", g.gcordbytbl);

  // 18-20.
  LoadUnitAndThemes(q, parms.cunitanaly);
  frame::setlang2(p);
  definition::Redraw(q, Part::kAll);

  // 21-22.
  frame::dispmess(p, "I00003");
  frame::disabletoolbutton(p, "mnuimport");
  frame::variableschosen(p);
  frame::disabletoolbutton(p, "cmdsavequery");
  const std::string& unit = parms.cunitanaly;
  if (unit == "07" || unit == "08" || unit == "11") {
    frame::dispmess(p, "I00051");
    frame::dispmess(p, "I00060");
  }

  // 23.
  if (!g.gllongitudinal) {
    q.s.type_value = definition::kCrossSectional;
    definition::setyeargrid(q);
  } else if (g.gcPanel == "0") {
    q.s.type_value = definition::kLongitudinalYear;
    definition::setyeargrid(q);
  } else {
    q.s.type_value = definition::kLongitudinalPanel;
    definition::setpanelgrid(q);
  }
  definition::Redraw(q, Part::kType);

  // 24.
  if (unit == "01" || unit == "07" || unit == "08" || unit == "11") {
    bool labour = false;
    definition::checklabourvar(p, labour);
    if (labour) frame::dispmess(p, "I00054");
  }
}

}  // namespace

void cmdopenquery_Click(QueryScreens& q) {
  frame::Program& p = q.p;
  frame::Globals& g = p.g;
  engine::Session& s = p.session;

  // 1-2.
  g.gcDataTable = std::string(frame::kSystemTable);
  frame::KeepCurrentArea keep(s);
  engine::WorkArea& vars = s.Area("tblvarbi");
  const std::string filter = vars.filter();
  const uint32_t recno = vars.Eof() || vars.Bof() ? 0 : vars.Recno();
  vars.SetFilter("");
  const uint32_t chosen = vars.Count("lchosen");
  vars.GoTop();

  // 3-4.
  if (chosen > 0 && p.save_button_enabled) {
    frame::dispmess(p, "Q00001");
    if (g.gndispcode == frame::kAnswerYes) cmdsavequery_Click(p);
  }
  getqueryname(p, "open");

  if (g.gcnewquery.empty()) {
    // 5.
    vars.SetFilter(filter);
    if (recno >= 1 && recno <= vars.RecCount()) vars.Go(recno);
  } else {
    frame::ArmTrap(p, false);
    frame::Trapped(p, "Load(q)", "cmdopenquery.Click", __LINE__, [&q] { Load(q); });
    frame::TrapOff(p);
  }

  // 25.
  g.Glprocerror = false;
  definition::Redraw(q, Part::kAll);
  frame::RedrawMenuBar(p);
}

}  // namespace velk::queryfiles
