#pragma once
// The quit command, also run by the shut-down hook when the main window is closed.

#include "frame/program_fwd.h"

namespace velk::frame {

// Turns the trap off, stores the language in tblsyscf, closes the Find box, and while the query
// has unsaved changes (Program::unsaved_changes, whatever the Save button shows) asks Q00005 (Yes
// saves through the Save As dialog when the query can be saved; a query that cannot be saved yet,
// or a save that fails to write, abandons the quit). Unless abandoned, releases the window set
// and the globals and ends the event loop. Returns whether the quit went through (now or before).
bool cmdquitsys_Click(Program& p);

// The shut-down hook: what closing the main window does. True when the window may close.
bool MainWindowClosing(Program& p);

}  // namespace velk::frame
