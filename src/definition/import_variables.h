#pragma once
// Import Variables (Query menu): the query's variables taken from a text file of names, one per
// line, in the file's order. The command is offered only while no variable is chosen.
//
// The file: each line one name. Blanks and tabs at either end of a line play no part, letters may
// be in any case, a line of nothing but blanks is skipped; a UTF-8 byte order mark at the start of
// the file is passed over; lines end in CR LF, LF or CR. A name is compared whole with the unit's
// key names (skipped with W00006), with the dictionary's names (E00009 when unknown) and, by the
// zeros of its theme code, with the theme level that offers it (E00008). Any failing name fails
// the whole import after every line was read (E00010, nothing chosen); a valid one chooses the
// names with nsequence 1, 2, ... (a repeated name takes the place of its last line; a count past
// what nsequence holds numbers the places 1, 2, ... in the same order), makes the result follow
// that order (glSortvar false) and disables the command (I00050). Nothing is marked before every
// line was read, and a write that fails takes every mark back (E00010).
//
// REQUIRES the window set loaded (tblvarbi, tblyear, tblanaly, tblsthem, tblssthm open).

#include <string>
#include <string_view>
#include <vector>

#include "frame/program_fwd.h"

namespace velk::definition {

// The command's Click: the years first (I00004, I00023), the file dialog (I00008 when cancelled),
// the file (E00007 missing, E00011 unreadable, E00006 empty), then the names. The current table,
// its filter and its record, and those of the tables it looks names up in, are as before.
void importvariables(frame::Program& p);

// The names of a file's bytes, one per line that is not blank, lowered and without blanks or tabs
// at its ends, in file order.
std::vector<std::string> ImportNames(std::string_view bytes);

// The key names of the chosen unit, never imported: the control table's child keys up to the
// first blank one, its uniqueid, "jobid" (units 01, 07, 08, 11), "personid" (07, 08, 11), "year".
std::vector<std::string> KeyNames(frame::Program& p);

}  // namespace velk::definition
