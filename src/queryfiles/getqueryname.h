#pragma once
// The query file dialog and the rules a query's name must keep. Every operation on a saved query
// starts here: saving under a new name ("saveAs"), opening ("open"), deleting ("delete"), zipping
// ("zip") and unzipping ("unzip").
//
// REQUIRES for both operations: the window set loaded (systemdb open, tblmess1 open for the
// messages, gcQuerydir, gcTempdir and gcSystemdir set).

#include <string>
#include <string_view>

#include "frame/program_fwd.h"

namespace velk::queryfiles {

// Whether a name may be given to a new query file set: an ASCII letter followed by ASCII letters,
// digits or underscores (so that it can stand in command text, as an alias and in an archive name
// as it is), short enough that every file of the set in `dir` (a directory text ending in the
// separator) has a path of at most 254 characters.
bool ValidNewQueryName(std::string_view name, std::string_view dir);

// Whether an existing set may be opened under its name: the first character after leading blanks
// is a letter A to Z in either case and the name holds no blank (sets of earlier versions keep
// opening under the names they were given).
bool ValidExistingQueryName(std::string_view name);

// Whether the name may be used, false when it is reserved: the name of a table of systemdb, of a
// survey data table (a row of tbltable), of a free table of the program's directory, or one of the
// program's own working names (every name beginning with X1A, tmp3716, tblQuerylist, Registry,
// the Query Wizard's working copies and the two databases). Whole names, without regard to case:
// job is not reserved beside jobsect.
bool validqueryname(frame::Program& p, std::string_view cName);

// The dialog for `cwherefrom` (one of the five purposes above), shown again after every refusal
// until a file is accepted or the user cancels:
// - a name breaking the name rule: E00106 (for "delete" no message: the file is accepted without
//   the reserved-name test, and gcQuerydir stays); a reserved name: E00003;
// - "saveAs": a file in the temporary directory gcTempdir (a run empties it): E00107;
// - "delete": the .SQT file must exist (I00036), so that only the files of a set are deleted;
// - "open" and "zip": the .SQT, .SPT, .SYT files and the index (the name followed by z.CDX) must
//   exist in the file's directory (I00036); "open" and "saveAs": the path ends in .SQT (I00037);
//   "saveAs" onto an existing .SQT asks Q00010 (No: the dialog again); "unzip": ends in .ZIP
//   (I00049).
// Accepted: gcnewquery holds the path, gcQuerydir its directory (after the name rule passed),
// gcquerytbl the path up to the last period of its file name, gcvarbitbl the path as returned
// (".SQT" added when the file name has no period), gcfnamewithoutpath the name. "open" and "saveAs"
// also set the six file-name globals, gnVariablecaption 1, Glprocerror false and the three screens'
// captions. Cancelled: gcnewquery empty, Glprocerror true, gcQuerydir and gcfnamewithoutpath as
// before.
void getqueryname(frame::Program& p, std::string_view cwherefrom);

}  // namespace velk::queryfiles
