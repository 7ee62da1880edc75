#pragma once
// The run both longitudinal generators share (sqlwritelong by years, sqlwritepanel by panel),
// called once per run: it asks to save the query first, reads the query once into plain values
// (long_query.h), builds every command of the run (long_commands.h) and refuses a command that
// cannot fit the command strings before anything is touched, then runs them (long_run.h): the
// fill target created and registered, the samples, each year extracted and filled, latest first,
// and with restrictions or a sort order the final SELECT into the result. The result is shown
// in the outputs' browse window and handed to the outputs once; the listing file is
// written and the temporary tables removed.
//
// The span decides the universe and the weight (long_commands.h) and what the parameter file
// records: by years the weight and the out-of-scope choice, by panel the weight only.

#include "frame/program_fwd.h"
#include "generation/run_control.h"

namespace velk::generation {

enum class LongSpan { kYears, kPanel };

void RunLongitudinal(frame::Program& p, RunState& state, LongSpan span, RunOutputs& outputs);

}  // namespace velk::generation
