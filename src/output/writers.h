#pragma once
// The writers of the output files of a run: the record layout (.LAY), the variable labels (.LAB),
// the value formats (.COD) and the data dictionary (.DIC). docs/formats/outputs.md gives their
// lines.
//
// Each writer shows its status message, deletes the query's old file of its kind, builds the new
// file in its line table and writes it whole at the end. A result column that resolves to no
// catalogue variable (result_columns.h) is reported with E00005; the file then ends with an error
// line after the lines built so far and the writer returns normally. Engine errors (a file that
// cannot be written) reach the caller; the line table is removed either way.
//
// REQUIRES the result table open under `OutputQuery::result` and the catalogue tables tblvarbi,
// tblwgt and tblcdebi open. The writers move no record pointer and change no filter of them.

#include <string>
#include <string_view>

#include "frame/program_fwd.h"

namespace velk::output {

// What a writer writes about: the result table and the query whose files it writes.
struct OutputQuery {
  std::string result;     // alias under which the result table is open
  std::string querydir;   // the query's directory, ending in the separator
  std::string queryname;  // the query's name, without extension
  std::string language;   // "E" or "F"

  // The query's file of this extension (".LAY"): the query's path without extension, then `ext`.
  std::string File(std::string_view ext) const { return querydir + queryname + std::string(ext); }
};

// The query on screen as the generators leave it: the result open under gcfnamewithoutpath, the
// files beside gcquerytbl, the language gclanguage.
OutputQuery QueryOnScreen(const frame::Program& p);

void writetosasfile(frame::Program& p, const OutputQuery& q);
void writelabels(frame::Program& p, const OutputQuery& q);
void writecodeset(frame::Program& p, const OutputQuery& q);
void writedictionary(frame::Program& p, const OutputQuery& q);

}  // namespace velk::output
