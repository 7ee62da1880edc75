#include "definition/themes.h"

#include <vector>

#include "definition/commands.h"
#include "definition/table_helpers.h"
#include "definition/variables.h"
#include "frame/messages.h"
#include "frame/text.h"

namespace velk::definition {
namespace {

std::string Offered(QueryScreens& q) {
  std::string field = OfferField(q.p, ChosenUnit(q.p));
  return field.empty() ? ".F." : field;
}

// The names the identifiers' list leaves out for the chosen unit: "year", then the keys of the
// unit's control table.
std::vector<std::string> KeyNames(frame::Program& p) {
  std::vector<std::string> names{"year"};
  for (std::string& key : ControlTableKeys(p)) names.push_back(std::move(key));
  return names;
}

void ShowVariables(QueryScreens& q, std::string_view from) {
  FrmVariables_Show(q, from);
  q.p.g.gcfrmvariables = "default";
}

// Leaves the tick on the clicked row only.
void OnlyTick(engine::WorkArea& t, uint32_t recno) {
  SetEvery(t, "lchosen", false);
  t.Go(recno);
  t.Replace("lchosen", engine::Value::Logical(true));
}

}  // namespace

void LimitVariables(QueryScreens& q, std::string_view code_global, bool leave_out_keys) {
  std::string filter = "RTRIM(ct_code) == RTRIM(" + std::string(code_global) + ")";
  if (leave_out_keys) {
    for (const std::string& name : KeyNames(q.p)) {
      // A name that could change the filter's meaning is no variable name; nothing to leave out.
      if (IsPlainName(name)) filter += " AND NOT (RTRIM(v_name) == \"" + name + "\")";
    }
  }
  engine::WorkArea& vars = q.p.session.Area("tblvarbi");
  vars.SetFilter(filter);
  vars.GoTop();
}

void GrdTheme_Click(QueryScreens& q) {
  frame::Program& p = q.p;
  engine::WorkArea& themes = p.session.Area("tbltheme");
  if (!LogicalOf(themes, "lchosen")) {
    q.s.subtheme_grid_visible = false;
    Redraw(q, Part::kSubthemes);
    return;
  }
  p.g.GCThemeCt_code = TextOf(themes, "ct_code");
  OnlyTick(themes, themes.Recno());
  engine::WorkArea& subthemes = p.session.Area("tblsthem");
  SetEvery(subthemes, "lchosen", false);
  subthemes.SetFilter(Offered(q) + " AND RTRIM(Cpar_tcode) == RTRIM(GCThemeCt_code)");
  subthemes.GoTop();
  q.s.subtheme_grid_visible = true;
  Redraw(q, Part::kThemes);
  Redraw(q, Part::kSubthemes);
}

void GrdSubtheme_Click(QueryScreens& q) {
  frame::Program& p = q.p;
  engine::WorkArea& subthemes = p.session.Area("tblsthem");
  if (!LogicalOf(subthemes, "lchosen")) return;
  const std::string code = TextOf(subthemes, "ct_code");
  p.g.GCSubthemeCT_Code = code;
  const std::string unit = ChosenUnit(p);
  if (code == "05400" && (unit == "01" || unit == "07" || unit == "08" || unit == "11")) {
    frame::dispmess(p, "I00054");
  }
  OnlyTick(subthemes, subthemes.Recno());
  Redraw(q, Part::kSubthemes);

  engine::WorkArea& subsub = p.session.Area("tblssthm");
  SetEvery(subsub, "lchosen", false);
  subsub.SetFilter(Offered(q) + " AND RTRIM(Cpar_tcode) == RTRIM(GCSubthemeCT_Code)");
  subsub.GoTop();
  p.g.GCSubSubThemeCt_Code = TextOf(subsub, "ct_code");
  p.g.GNRecsFiltered = static_cast<int>(subsub.Count());
  subsub.GoTop();
  if (p.g.GNRecsFiltered >= 2) {
    q.s.subsubtheme_visible = true;
    Redraw(q, Part::kSubsubthemes);
    Redraw(q, Part::kScreens);
    return;
  }
  if (p.g.GNRecsFiltered == 1) {
    subsub.Replace("lchosen", engine::Value::Logical(true));
    LimitVariables(q, "GCSubSubThemeCt_Code", false);
  } else {
    LimitVariables(q, "GCSubthemeCT_Code", code == kIdentifiers);
  }
  Redraw(q, Part::kSubsubthemes);
  ShowVariables(q, "FrmSubtheme");
}

void GrdSubsubtheme_Click(QueryScreens& q) {
  frame::Program& p = q.p;
  engine::WorkArea& subsub = p.session.Area("tblssthm");
  if (!LogicalOf(subsub, "lchosen")) {
    FrmSubtheme_Show(q);
    return;
  }
  p.g.GCSubSubThemeCt_Code = TextOf(subsub, "ct_code");
  const uint32_t clicked = subsub.Recno();
  LimitVariables(q, "GCSubSubThemeCt_Code", false);
  OnlyTick(subsub, clicked);
  Redraw(q, Part::kSubsubthemes);
  ShowVariables(q, "FrmSubsubtheme");
}

void CmdPrevious_Click(QueryScreens& q) { FrmSubtheme_Show(q); }

bool QueryScreenInUse(const QueryScreens& q) {
  // A run, the output options, the browse and the save dialogs take the Query pad away; the Query
  // Wizard takes the forms; the variables screen and the Find box keep Open and New off while up.
  return CommandEnabled(q.p, "mnuquery") && q.p.commands.forms_on() && !q.s.variables_visible &&
         !q.s.find.visible;
}

void FrmSubtheme_GotFocus(QueryScreens& q) {
  frame::Program& p = q.p;
  p.screen.PlaceStatus({.auto_center = true});
  if (p.g.glQueryregister) {
    frame::dispmess(p, "I00048", {}, true);
    // The check runs once per start and the window goes, whatever the check met.
    struct AfterCheck {
      frame::Program& p;
      ~AfterCheck() {
        p.g.glQueryregister = false;
        p.screen.HideStatus();
      }
    } after{p};
    if (p.services.queryregister) p.services.queryregister();
  }
  // Activation alone gives back no command that another screen, a dialog or a run took away.
  if (!QueryScreenInUse(q)) return;
  EnableCommand(p, "cmdopenquery");
  EnableCommand(p, "cmdnewquery");
  RedrawMenu(p);
}

void FrmSubtheme_Show(QueryScreens& q) {
  frame::Program& p = q.p;
  q.s.subsubtheme_visible = false;
  p.screen.HideStatus();
  if (q.hide_options) q.hide_options();
  Redraw(q, Part::kScreens);
  EnableCommand(p, "cmdopenquery");
  EnableCommand(p, "cmdnewquery");
  RedrawMenu(p);
}

void ShowWherefrom(QueryScreens& q) {
  const std::string from = q.p.g.gcwherefrom;
  if (frame::SameNoCase(from, "FrmVariables")) {
    // The run's last progress text goes whichever screen the run returns to.
    q.p.screen.HideStatus();
    FrmVariables_Show(q, from);
  } else if (frame::SameNoCase(from, "FrmSubsubtheme")) {
    q.p.screen.HideStatus();
    q.s.subsubtheme_visible = true;
    Redraw(q, Part::kScreens);
  } else {
    FrmSubtheme_Show(q);
  }
}

void LeaveThemeScreens(QueryScreens& q) {
  q.s.variables_visible = false;
  q.s.subsubtheme_visible = false;
  q.p.g.GNRecsFiltered = 1;
  q.p.g.gcwherefrom = "FrmSubtheme";
  Redraw(q, Part::kScreens);
}

void FrmSubtheme_LostFocus(QueryScreens& q) {
  if (!q.p.escape.armed) q.p.g.gcwherefrom = "FrmSubtheme";
}
void FrmSubsubtheme_LostFocus(QueryScreens& q) {
  if (!q.p.escape.armed) q.p.g.gcwherefrom = "FrmSubsubtheme";
}

void cmdSubmit_Click(QueryScreens& q) { q.p.commands.RunClick("cmdviewresults"); }

}  // namespace velk::definition
