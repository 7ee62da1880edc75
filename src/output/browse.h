#pragma once
// What the results browse window shows: the table gcbrowsetable names ("sql": the run's result,
// open under gcfnamewithoutpath, which the user may edit before the outputs are written; any other
// value: the alias of a table the Browse command opened, read-only), and its caption.

#include <cstdint>
#include <string>
#include <string_view>

#include "frame/program_fwd.h"

namespace velk::output {

// The alias of the table to browse.
std::string BrowseAlias(const frame::Program& p);
// Whether the browse may change the table: only a run's result.
bool BrowseEditable(const frame::Program& p);
// The alias, three blanks, the row count right-aligned in 10 characters, then " Records
// retrieved" in English or " Enregistrements extraits" in French.
std::string BrowseCaption(std::string_view alias, uint32_t rows, std::string_view language);

// The Browse command (the toolbar's Browse, Tables > Browse): a file dialog for a result table
// ("dbf" or "sqr") in the query directory until a table registered in queries opens read-only
// and the browse window (Services::frmbrowse) has shown it, or the user cancels. A name of no
// file (I00033), one not registered (I00035) or a file that is no table (I00031, from the error
// handler, which the command arms before the open) brings the dialog back. While it runs the menu
// and most commands are taken away; afterwards they come back except Restrict and Order, the
// table is closed and the current table and database are as before.
void cmdbrowse_Click(frame::Program& p);

}  // namespace velk::output
