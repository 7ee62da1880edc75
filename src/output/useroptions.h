#pragma once
// The output dispatcher and the text data file. A generator hands each call's rows to useroptions
// (through the run's outputs, install.h): on the last call it writes the
// outputs switched on in tblsyscf (record layout, text data file, labels, value formats, data
// dictionary), on every call the univariate statistics of the call's rows, then zips the query
// when asked, closes the result table and drops it unless the table is to be kept.

#include <string>
#include <string_view>

#include "frame/program_fwd.h"
#include "generation/run_outputs.h"
#include "output/writers.h"

namespace velk::output {

// The text data file (.DAT) of the table open under `alias`, as the engine exports fixed-width text
// (docs/formats/dbf.md): one line per row in record order (rows marked deleted left out), the
// columns in their order each exactly as wide as the column with nothing between them, text
// left-aligned, numbers right-aligned with the column's decimals, each line ended by CR LF; no
// header. The old file at `path` is replaced; engine::Error when it cannot be written.
void WriteTextData(frame::Program& p, std::string_view alias, std::string_view path);

// One call of the dispatcher (see above). A writer that fails is reported and the dispatcher goes
// on with the next output; the result table is then kept registered whatever keeptab says, so
// that the run's rows are not lost with the file that failed.
void useroptions(frame::Program& p, const generation::OutputCall& call);

}  // namespace velk::output
