#pragma once
// What the results browse window shows: the table gcbrowsetable names ("sql": the run's result,
// open under gcfnamewithoutpath, which the user may edit before the outputs are written; any other
// value: the alias of a table the Browse command opened, read-only), and its caption.

#include <cstdint>
#include <string>
#include <string_view>

#include "frame/program.h"

namespace velk::output {

// The alias of the table to browse.
std::string BrowseAlias(const frame::Program& p);
// Whether the browse may change the table: only a run's result.
bool BrowseEditable(const frame::Program& p);
// The alias, three blanks, the row count right-aligned in 10 characters, then " Records
// retrieved" in English or " Enregistrements extraits" in French.
std::string BrowseCaption(std::string_view alias, uint32_t rows, std::string_view language);

}  // namespace velk::output
