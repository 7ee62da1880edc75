#pragma once
// The query definition screen FrmSubtheme and the sub sub theme screen FrmSubsubtheme: the walk
// down the theme hierarchy (theme, sub theme, sub sub theme) to the variables screen, the focus
// events that name the screen to return to (gcwherefrom), the registry check at the first focus,
// and Submit.
//
// Lists, in code order: GrdTheme the themes tbltheme's filter offers; GrdSubtheme the offered sub
// themes of the ticked theme (hidden until a theme is ticked); GrdSubsubtheme the offered sub sub
// themes of the ticked sub theme. At most one row of each level is ticked. The ticks are
// navigation state, not part of the query.
//
// REQUIRES the window set loaded.

#include "definition/query_screens.h"

namespace velk::definition {

// Check clicks: the clicked row is the current row of its table, its lchosen already written.
// None refuses a click.
void GrdTheme_Click(QueryScreens& q);
void GrdSubtheme_Click(QueryScreens& q);
void GrdSubsubtheme_Click(QueryScreens& q);
void CmdPrevious_Click(QueryScreens& q);

// The query screen gets the focus: the status window centred; the first time in a run of the
// program (glQueryregister) I00048 shows on it while the registry check runs, then it is hidden;
// Open and New enabled, but only while the query screen is the one in use (QueryScreenInUse): a
// window's activation never gives back what a run, a dialog or another screen took away.
void FrmSubtheme_GotFocus(QueryScreens& q);
// No run, dialog, Query Wizard, variables screen or Find box holds the commands.
bool QueryScreenInUse(const QueryScreens& q);
// Shown (by Previous, an untick of the sub sub theme, the variables screen, the end of a dialog or
// a run): the sub sub theme screen, the status window and the options dialog hidden; Open and New
// enabled.
void FrmSubtheme_Show(QueryScreens& q);
// The screen gcwherefrom names shown again, as a run ends (Services::show_wherefrom): the variables
// screen (which skips its set-up while glQueryrun is true), the sub sub theme screen, or else the
// query screen.
void ShowWherefrom(QueryScreens& q);
// The query is replaced (New, Open, a new unit or type): no theme is ticked any more, so the
// variables screen and the sub sub theme screen go and nothing leads back to them; the query
// screen is the screen to return to.
void LeaveThemeScreens(QueryScreens& q);
// While a run's commands work (Escape armed) the screen to come back to stays the one the run
// was started from, whatever window the user activates meanwhile.
void FrmSubtheme_LostFocus(QueryScreens& q);
void FrmSubsubtheme_LostFocus(QueryScreens& q);

// Limits tblvarbi to the variables of the level reached, the code read from the global named
// `code_global` at each access; with `leave_out_keys` (the identifiers) "year" and the unit's keys
// are left out. The list is put on its first row.
void LimitVariables(QueryScreens& q, std::string_view code_global, bool leave_out_keys);

// Submit runs the View Results command's Click, as its toolbar button does.
void cmdSubmit_Click(QueryScreens& q);

// The sub theme whose variables lists are the identifiers: "year" and the unit's keys are left
// out there.
inline constexpr std::string_view kIdentifiers = "01100";

}  // namespace velk::definition
