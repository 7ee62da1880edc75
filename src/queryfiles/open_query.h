#pragma once
// The Open command (cmdopenquery.Click, also Query > Open...): the query on screen is replaced by
// a saved one. While the query has chosen variables and unsaved changes Q00001 offers to save it
// first (Yes runs the Save command); whatever the outcome the Open dialog follows. A cancelled
// dialog changes nothing of the query on screen. An accepted file set is loaded into the working
// tables and the globals, files of earlier versions brought up to date in place, and the screen
// set to it: unit, type of analysis, years or panel, themes, captions, commands (no unsaved
// changes: Save disabled, Save As enabled, Import Variables disabled). Messages, in order: I00046
// for saved years that cannot be used now (added text: each year preceded by a blank, and one
// blank after the list), I00003, I00051 and I00060 for the units 07, 08 and 11, I00054 for the
// units 01, 07, 08 and 11 with a chosen labour variable. Glprocerror is false afterwards and the
// work area current on entry is current again.
//
// The accepted set is read and checked whole before anything on screen changes (after a change of
// its files that a crash interrupted is finished or thrown away): a set that cannot be used shows
// E00120 naming the file and the fault (E00121 for a weight that is no survey weight), and the
// query on screen, its names and captions stay as they were, with gcnewquery empty. A set whose
// name breaks today's name rule opens and ends with I00074.
//
// REQUIRES the window set loaded and the query screens installed.

#include "definition/query_screens.h"

namespace velk::queryfiles {

void cmdopenquery_Click(definition::QueryScreens& q);

}  // namespace velk::queryfiles
