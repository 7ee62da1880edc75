#pragma once
// sqlwrite, the cross-sectional generator: one call per chosen year, in ascending order, from run
// control (run_control.h). A call asks to save the query first, reads the query once into plain
// values (cross_section_query.h), builds the year's commands (cross_section_commands.h) and runs
// them (cross_section_run.h); the first call makes the result table and the listing, a later call
// appends its year's rows; the last call shows the result (the outputs' browse window), hands it
// to the outputs (their useroptions) and writes the listing file.

#include "frame/program_fwd.h"
#include "generation/run_control.h"

namespace velk::generation {

void sqlwrite(frame::Program& p, const GeneratorCall& call, RunState& state, RunOutputs& outputs);

}  // namespace velk::generation
