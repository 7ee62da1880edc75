#pragma once
// TO BE REPLACED by the output writers' shared line-file helper once it lands.
//
// A line table: a free table with the one text field cText, each record one line of an output
// file, filled through the frame's line writer WRITELINE2 and exported as fixed-width lines (each
// padded with blanks to the field's width and ended by CR LF, the bytes as the table holds them:
// Windows-1252).

#include <string_view>

#include "engine/fs/fs.h"
#include "frame/program.h"

namespace velk::output {

// Creates the line table at `file` (any old file of that name and any table open under the alias
// are dropped first) and leaves it open under `alias`. The current work area is the same
// afterwards.
void CreateLineTable(frame::Program& p, const engine::fs::Path& file, std::string_view alias,
                     int width);
// Writes the table's lines to `target`, replacing any file there, then closes the table and
// deletes its file.
void ExportLineTable(frame::Program& p, std::string_view alias, const engine::fs::Path& target);

}  // namespace velk::output
