#pragma once
// Runs the commands of a longitudinal run over the session, stretch by stretch, through a
// CommandRun: the fill target's creation, the samples, one year's extraction and fill. The panel
// generator runs the same year routine with its own sample and years. Every routine returns false
// when the run must end (glkill set: Escape, an over-long command, a held data table, a failed
// command), leaving what it made for run control's clean-up.

#include <string>

#include "frame/program_fwd.h"
#include "generation/command_run.h"
#include "generation/long_commands.h"

namespace velk::generation {

// Creates the fill target in the query's directory, registered in the database queries, and
// leaves it open; `fill_alias` receives its alias.
bool RunFillCreate(frame::Program& p, const Command& create, CommandRun& run,
                   std::string& fill_alias);

// The samples: their data tables opened, the person sample (and the unit sample) made, the key
// tags put on the unit sample, X1A5Z9J1 removed, the data tables closed again.
bool RunSamples(frame::Program& p, const LongCommands& c, CommandRun& run, const LongInputs& in);

// One year: its groups extracted, the year table made and its nulls made not-applicable codes,
// the fill target filled (the latest year appending its rows, an earlier one through the relation
// on `key_expression`). The year table stays open.
bool RunYearFill(frame::Program& p, const YearFill& y, const std::string& key_expression,
                 const std::string& fill_alias, CommandRun& run);

}  // namespace velk::generation
