#pragma once
// The variables screen FrmVariables, where variables enter and leave the query. Its list
// grdvariables shows tblvarbi under the filter its opener set, each row with a check box bound to
// lchosen:
//
//   default listing  (gcfrmvariables "default", caption row 1): the variables of the theme level
//                    reached; button Previous. Opened by the theme grids.
//   selected listing (gcfrmvariables "selected", caption row 3): the variables chosen so far;
//                    buttons OK (keep the changes) and Cancel (choose again what was chosen when it
//                    opened, GaCurrVariables). Opened by the Selected Variables command, which
//                    saves the table state under nvarselectselect, nvarselectrecord,
//                    cvarselectfilter.
//   search listing   (caption row 2): the Find box's findings, while the Find box is shown; no
//                    buttons.
//
// A tick or an untick is judged by the selection rules (selection_rules.h) before it stands, and
// then switches the commands that depend on whether variables are chosen. The screen's state
// (shown, buttons, texts) lives in QueryScreens; the form draws Part::kVariables.
//
// REQUIRES the window set loaded.

#include <string>
#include <string_view>
#include <vector>

#include "definition/query_screens.h"

namespace velk::definition {

// Shown by an opener; `active_form` names the form active at that moment ("FrmSubtheme",
// "FrmSubsubtheme", "FrmVariables"), which becomes the screen to return to (gcwherefrom). Shown
// from itself in its default listing, the list goes back to the theme level's variables (or the sub
// sub theme screen comes first when the sub theme has several). After a run started from this
// screen (glQueryrun) it comes back as it was. Open and New are disabled.
void FrmVariables_Show(QueryScreens& q, std::string_view active_form);
void FrmVariables_LostFocus(QueryScreens& q);

// Previous (default listing): to the query definition screen, with Open and New back, when the sub
// theme has no or one sub sub theme; otherwise to the sub sub theme screen.
void FrmVariables_CmdPrevious_Click(QueryScreens& q);
// OK and Cancel of the selected listing; both set the screen back to its default listing and
// show the theme screens. REQUIRES the table state saved by the Selected Variables command.
void FrmVariables_cmdOK_Click(QueryScreens& q);
void FrmVariables_cmdCancel_Click(QueryScreens& q);

// The check box of grdvariables: the clicked variable is the current tblvarbi record and its
// lchosen already holds the box's new state. Afterwards lchosen holds the outcome (lorderby is
// cleared with it), the commands are switched and the tables are as the click found them.
//   tick:   refused (I00026) in the search listing for "year" or a variable the unit does not
//           offer; refused (E00002) when the result would have more than Gnmaxvar columns;
//   untick: kept (I00020) when a restriction uses it, or after W00001 answered Cancel when the
//           sort order does (OK removes its sort keys).
void grdvariables_Click(QueryScreens& q);

// The current variable's details in the language's fields (the bound fields of the texts).
struct VariableDetails {
  std::string description, type, length, format;
  std::vector<std::string> codes;  // labels of its code set, in code-set order
};
VariableDetails CurrentVariable(QueryScreens& q);

}  // namespace velk::definition
