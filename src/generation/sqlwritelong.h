#pragma once
// sqlwritelong, the longitudinal generator by years: called once per run by run control
// (run_control.h). It asks to save the query first, reads the query once into plain values
// (long_query.h), builds every command of the run (long_commands.h) and refuses a command that
// cannot fit the command strings before anything is touched, then runs them (long_run.h): the
// fill target created and registered, the samples, each year extracted and filled, latest first,
// and with restrictions or a sort order the final SELECT into the result. The result is shown
// (the browse hook) and handed to the outputs once (the useroptions hook); the listing file is
// written and the temporary tables removed.

#include "frame/program.h"
#include "generation/run_control.h"

namespace velk::generation {

void sqlwritelong(frame::Program& p, const GeneratorCall& call, RunState& state);

}  // namespace velk::generation
