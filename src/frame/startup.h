#pragma once
// The start-up program, up to the opening of the window set: the single-copy guard and the data
// directory check. The program's directory is the Program's system directory.
//
// The guard is the exclusive open of tblsyscf: a copy that runs holds that table open exclusively,
// from its start-up through the window set's data environment (which keeps the start-up's work
// area) until it quits, so a second copy from the same directory fails to open it, shows E00012 and
// ends. There is no moment between start-up and window set in which the table is closed. Copies
// started from other directories have settings tables of their own and run side by side on one
// data directory.

#include "frame/program_fwd.h"

namespace velk::frame {

enum class StartupResult {
  kOpenWindowSet,  // the guard passed and the data directory is usable: open the window set
  kAnotherCopy,    // another copy runs from this directory (E00012 shown)
  kCancelled,      // the user left the data directory prompt (I00027 Cancel)
  kFailed,  // a table of the start could not be opened (shown in the fatal error window), or the
            // text of a message could not be read (the message said so)
};

// Steps 1 to 8 of the start: globals, the trap, the guard, tblmess1, tblyear and tblPanel, the
// stored data directory validated, and while it is unusable I00027 with the directory dialog
// (prompt by the stored language; a chosen directory is stored in tblsyscf at once, before it is
// tested). On kOpenWindowSet tblmess1, tblyear and tblPanel are closed again and tblsyscf stays
// open for the window set; otherwise nothing is left open.
StartupResult startup(Program& p);

}  // namespace velk::frame
