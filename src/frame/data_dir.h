#pragma once
// The data directory: whether a directory is usable, the data years and panels derived from it, and
// the Data Directory command.
//
// A year-independent survey table is the file <dir><name>.dbf; a year-dependent one is
// <dir>YEAR<yyyy>/<name>.dbf, one per data year. Names match without regard to case. Directory
// texts end in the separator.
//
// REQUIRES for all but cmddatadir_Click's callers' part: tblyear and tblPanel open for exclusive
// use.

#include <string>
#include <string_view>

#include "frame/program_fwd.h"

namespace velk::frame {

// Rebuilds tblyear from the YEAR* entries of `cdir` (sorted by name; cyear = characters 5 to 8 of
// the name; lvalid true), then looks for every table tbltable lists, announcing missing ones in a
// wait window "Missing dataset/Fichier absent: <path>": the first missing year-independent table
// ends the search; of the year-dependent ones only the first missing in a year is announced and
// makes that year invalid. Usable: some YEAR entry, no year-independent table missing, some year
// valid; then LOADPANEL rebuilds tblPanel. The verdict is returned and left in `lvaliddata`.
// tblyear is left without a filter; tbltable is opened in a work area of its own and closed again.
bool CHECKDATADIR(Program& p, bool& lvaliddata, std::string_view cdir);

// Rebuilds tblPanel from the highest valid year of tblyear: panels j = 1, 2, ... start in 1993 +
// 3(j - 1) and last six years (cut at the latest year); each panel after the first is followed by
// its overlap with the one before. Leaves tblyear without a filter and tblPanel current at its
// first row.
void LOADPANEL(Program& p);

// Sets gcBadyears (a blank and the year, for every invalid year in tblyear's current order), shows
// I00046 with it when it is not blank, and leaves tblyear current and filtered to its valid years.
void badyearwarning(Program& p);

// Filters tblyear to its valid years (left current) and sets gcYearrange to the lowest and the
// highest valid year joined by "-"; empty when no year is valid.
void setyearrange(Program& p);

// The Data Directory command: a directory dialog (offering the directory in force, then the one
// last rejected) until a usable directory is chosen (stored at once in the window set and in
// tblsyscf, then I00046, disableyear, setyearrange, setlang2, tblyear in descending order) or the
// user gives up (W00020 Cancel, or a cancelled dialog). Giving up leaves the directory in force,
// the setting, gcBadyears, gcYearrange, tblPanel and tblyear as they were before the command. The
// current work area is the same afterwards.
void cmddatadir_Click(Program& p);

// Refuses a directory the user chose as the data directory that the program cannot keep, saying
// why: a path longer than the setting holds (E00017), or one that no command can name because it
// holds `'`, `"` and `]` (E00016, with the path). False, showing nothing, when the directory can be
// kept; whether it is usable is CHECKDATADIR's question.
bool RefuseChosenDirectory(Program& p, std::string_view dir);

// Writes the data directory into the settings record of tblsyscf (the table must be open); false,
// writing nothing, when the text does not fit the field.
bool StoreDataDir(Program& p, std::string_view dir);

}  // namespace velk::frame
