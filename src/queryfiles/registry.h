#pragma once
// The result-table registry: every result table of a run is registered by name in the database
// `queries` while it exists. Two operations keep the registry and the disk in step.
//
// REQUIRES for both: the window set loaded (the databases systemdb and queries open, gcQuerydir
// and gcSystemdir set, tblmess1 open for the messages).

#include "frame/program_fwd.h"

namespace velk::queryfiles {

// The registry check, run once per start when the query screen first gets the focus: every
// registration whose table file no longer exists is removed, leaving no file at its path. When the
// directory of such a path is itself missing, W00007 names it (with its trailing separator) and the
// lines after it are not examined. Its working objects (Registry.txt and tmp3716.dbf in the query
// directory, tblQuerylist in the system directory and in queries) are gone afterwards, leftovers of
// an earlier interrupted check included. The current database, work area, filter and record are
// the same afterwards.
void queryregister(frame::Program& p);

// Tables > Remove: the user picks a result table file (in the Screen's file dialog, starting in
// the query directory) until one is removed or the dialog is
// cancelled. Refused with a message and a new dialog: a path naming no file (I00033), a file that
// is not a .dbf or .sqr (I00031), and a table that is not registered in queries under the file's
// name (I00029). A registration under that name whose file is another one than the file picked
// (compared as resolved paths) is refused with I00029 too, and neither the registration nor any
// file is touched: only the registered table the user picked is ever deleted. A removal deletes the
// registration with the table's files (memo and index included), closing the table first when it
// is open, and shows I00034 with the chosen path. gcQuerydir and the current database are the same
// afterwards.
void removetable(frame::Program& p);

}  // namespace velk::queryfiles
