/*
 * Shows the list of variables, settles each tick or untick in it and leads back to the theme
 * screens. The choice itself is lchosen in tblvarbi; which screens and buttons show is kept in
 * QueryScreens, and the kind of listing in the program's globals. Checks and counts may move the
 * record pointer or clear the filter of tblvarbi, so the handlers save the place or go back to it
 * before they write.
 */
#include "definition/variables.h"

#include <algorithm>
#include <set>

#include "definition/commands.h"
#include "definition/find.h"
#include "definition/selection_rules.h"
#include "definition/table_helpers.h"
#include "definition/themes.h"
#include "frame/enabling.h"
#include "frame/guards.h"
#include "frame/messages.h"
#include "frame/text.h"

namespace velk::definition {
namespace {

// Both flags are needed: the search listing has no buttons at all, so the absence of OK and Cancel
// alone does not make a default listing.
bool DefaultListingSetUp(const ScreenState& s) {
  return s.variables_previous && !s.variables_ok_cancel;
}

// Whether the sub sub theme screen is the way back: the chosen sub theme has several.
bool BackToSubsubthemes(frame::Program& p) {
  // A single sub sub theme leaves nothing to choose, so that screen is passed over just as when
  // there is none.
  engine::WorkArea& subsub = p.session.Area("tblssthm");
  return !subsub.Eof() && p.g.GNRecsFiltered != 1;
}

// The hook is optional: when it is not set, the box counts as closed, and the test in front keeps
// an empty hook from being called.
bool FindBoxShown(frame::Program& p) {
  return p.services.find_visible && p.services.find_visible();
}

// Counts over the whole table. Under the listing's filter, variables chosen in other themes would
// be missed and the query could pass for empty.
uint32_t ChosenVariables(frame::Program& p) {
  frame::TableState keep(p.session.Area("tblvarbi"));
  engine::WorkArea& vars = p.session.Area("tblvarbi");
  vars.SetFilter("");
  return vars.Count("lchosen");
}

void ShowThemeScreens(QueryScreens& q) {
  q.s.variables_visible = false;
  FrmSubtheme_Show(q);
  if (BackToSubsubthemes(q.p)) {
    q.s.subsubtheme_visible = true;
    Redraw(q, Part::kScreens);
  }
}

// OK's steps, Cancel's too: the selected listing is left for the default one.
void LeaveSelectedListing(QueryScreens& q, std::string_view routine) {
  // The list is reset to one empty name, not to no names; Cancel skips empty names when it reads
  // the list. Anything needed from it must therefore be read before this call.
  frame::Program& p = q.p;
  p.g.GaCurrVariables = {std::string()};
  frame::restorecurrentdbf(p, "nvarselectselect", "nvarselectrecord", "cvarselectfilter", routine);
  q.s.variables_previous = true;
  q.s.variables_ok_cancel = false;
  q.s.properties["frmvariables.caption"] = "Variables: " + p.g.gcfnamewithoutpath;
  p.g.gnVariablecaption = 1;
  p.g.gcfrmvariables = "default";
  Redraw(q, Part::kVariables);
  Redraw(q, Part::kTexts);
  ShowThemeScreens(q);
}

}  // namespace

void FrmVariables_Show(QueryScreens& q, std::string_view active_form) {
  frame::Program& p = q.p;
  // The flag serves for one showing: it is cleared here, and the return screen and the filter stay
  // as they were before the run.
  if (p.g.glQueryrun) {
    p.g.glQueryrun = false;
  } else {
    p.g.gcwherefrom = std::string(active_form);
    if (frame::SameNoCase(active_form, "FrmVariables") && DefaultListingSetUp(q.s)) {
      if (p.g.GNRecsFiltered < 2) {
        // Back to the theme level's own list, as the theme grids set it.
        const bool one = p.g.GNRecsFiltered == 1;
        // With exactly 1 sub sub theme the list follows its code; with 0 it follows the sub
        // theme's, and only then can it be the list of identifiers. From 2 on, the sub sub theme
        // screen is shown as well.
        LimitVariables(q, one ? "GCSubSubThemeCt_Code" : "GCSubthemeCT_Code",
                       !one && p.g.GCSubthemeCT_Code == kIdentifiers);
        p.g.gcfrmvariables = "default";
      } else {
        q.s.subsubtheme_visible = true;
      }
    }
  }
  q.s.variables_visible = true;
  Redraw(q, Part::kVariables);
  Redraw(q, Part::kScreens);
  DisableCommand(p, "cmdopenquery");
  DisableCommand(p, "cmdnewquery");
  RedrawMenu(p);
}

// While an escape is armed, the screen noted earlier remains the one to return to.
void FrmVariables_LostFocus(QueryScreens& q) {
  if (!q.p.escape.armed) q.p.g.gcwherefrom = "FrmVariables";
  Redraw(q, Part::kVariables);
}

void FrmVariables_CmdPrevious_Click(QueryScreens& q) {
  // This way out does not pass through FrmSubtheme_Show, so Open and New stay disabled on the sub
  // sub theme screen.
  if (BackToSubsubthemes(q.p)) {
    q.s.variables_visible = false;
    q.s.subsubtheme_visible = true;
    Redraw(q, Part::kScreens);
    return;
  }
  q.s.variables_visible = false;
  FrmSubtheme_Show(q);
}

void FrmVariables_cmdOK_Click(QueryScreens& q) { LeaveSelectedListing(q, "cmdOK.Click"); }

void FrmVariables_cmdCancel_Click(QueryScreens& q) {
  frame::Program& p = q.p;
  engine::WorkArea& vars = p.session.Area("tblvarbi");
  // A variable unticked in this listing no longer passes a filter on lchosen, so the filter has to
  // go before the search. The names are read before LeaveSelectedListing empties the list. Only
  // lchosen comes back; sort keys removed meanwhile do not.
  vars.SetFilter("");
  std::set<std::string> names;
  for (const std::string& n : p.g.GaCurrVariables) {
    if (!n.empty()) names.insert(frame::RTrim(n));
  }
  for (vars.GoTop(); !vars.Eof() && !names.empty(); vars.Skip()) {
    if (names.contains(TextOf(vars, "v_name"))) {
      vars.Replace("lchosen", engine::Value::Logical(true));
    }
  }
  vars.GoTop();
  LeaveSelectedListing(q, "cmdCancel.Click");
  frame::variableschosen(p);
  DisableCommand(p, "mnuimport");
  RedrawMenu(p);
}

void grdvariables_Click(QueryScreens& q) {
  frame::Program& p = q.p;
  frame::KeepCurrentArea keep_area(p.session);
  frame::TableState keep_variables(p.session.Area("tblvarbi"));
  engine::WorkArea& vars = p.session.Area("tblvarbi");
  // Record, state and name are taken down first, since the counting and the checks below may move
  // the pointer.
  const uint32_t clicked = vars.Recno();
  const bool ticked = LogicalOf(vars, "lchosen");
  const std::string name = TextOf(vars, "v_name");
  const bool searching = FindBoxShown(p);

  int columns = 0, from_variables = 0, years = 0;
  // The box has already written lchosen, so the count includes a variable just ticked and leaves
  // out one just unticked.
  variablecounter(p, columns, from_variables, years);
  vars.Go(clicked);

  bool stays = true;
  if (ticked) {
    if (searching) validateselectvar(p, stays);
    // The theme of identifiers lists every table's identifier: one of a table below the unit
    // would repeat each unit once per row of its table, and the run would refuse it.
    if (stays) {
      const std::vector<std::string> foreign = ChosenVariablesNotOffered(p);
      if (std::find(foreign.begin(), foreign.end(), name) != foreign.end()) {
        frame::dispmess(p, "I00026");
        stays = false;
      }
    }
  } else {
    validatedeselection(p, name, stays);
  }
  // The limit itself is allowed. With a limit of 254, 3 system columns and 250 variables leave
  // room for one more; the next makes 255 and is refused. An untick is not held back by the limit.
  if (columns > p.g.Gnmaxvar) {
    frame::dispmess(p, "E00002");
    if (ticked) stays = false;
  }
  // Without this step the outcome could be written to whatever record the checks stopped at.
  vars.Go(clicked);
  vars.Replace("lchosen", engine::Value::Logical(stays));
  if (!stays) vars.Replace("lorderby", engine::Value::Logical(false));

  // While the Find box is shown the commands are left alone, whatever the outcome of the click.
  if (!searching) {
    if (ChosenVariables(p) == 0) {
      NoVariablesChosen(p);
      EnableCommand(p, "mnuimport");
    } else {
      frame::variableschosen(p);
      DisableCommand(p, "mnuimport");
    }
    // Has to follow variableschosen, which switches these two on; without a chosen year they must
    // end up off.
    if (p.g.gllongitudinal && p.session.Area("tblyear").Count("lchosen") == 0) {
      DisableCommand(p, "cmdrestrict");
      DisableCommand(p, "cmdorderby");
    }
  }
  RedrawMenu(p);
  Redraw(q, Part::kVariables);
}

// The bound fields are read from the screen's properties, so the texts follow the language set
// there. A missing table or record gives empty details, and an unknown field an empty text.
VariableDetails CurrentVariable(QueryScreens& q) {
  frame::Program& p = q.p;
  VariableDetails d;
  engine::WorkArea* vars = p.session.Find("tblvarbi");
  if (vars == nullptr || vars->Eof()) return d;
  auto text = [&](std::string_view path) {
    const std::string field = FieldOf(Property(q, path));
    if (vars->FieldIndex(field) < 0) return std::string();
    if (std::optional<std::string> shown = FindHighlight(q, vars->Recno(), field)) return *shown;
    return TextOf(*vars, field);
  };
  d.description = text("FrmVariables.edtdesc.ControlSource");
  d.type = text("FrmVariables.txttype.ControlSource");
  d.format = text("FrmVariables.txtformat.ControlSource");
  if (engine::Value length = vars->Get("v_length"); length.is_number()) {
    d.length = length.number().Format(1);
  }
  const std::string set = TextOf(*vars, "c_codeset");
  engine::WorkArea* codes = p.session.Find("tblcdebi");
  const std::string label = FieldOf(Property(q, "FrmVariables.grdcodes.Column1.ControlSource"));
  if (set.empty() || codes == nullptr || codes->FieldIndex(label) < 0) return d;
  frame::TableState keep(p.session.Area("tblcdebi"));
  // Seek finds the first row of the set and the loop stops at the first row of another, so it
  // relies on the rows of a set standing together in the table's order.
  if (!codes->Seek(engine::Value::Text(set))) return d;
  for (; !codes->Eof() && TextOf(*codes, "c_set") == set; codes->Skip()) {
    d.codes.push_back(TextOf(*codes, label));
  }
  return d;
}

}  // namespace velk::definition
