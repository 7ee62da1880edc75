#pragma once
// sqlwritelong, the longitudinal generator by years: called once per run by run control
// (run_control.h) when the query is longitudinal and gcPanel is "0". The universe is the sample of
// the latest chosen year (respondents in scope, or out of scope too, with a positive weight),
// carried to the unit through every chosen year; the one weight column is the sample's. The run
// itself is long_generator.h's.

#include "frame/program_fwd.h"
#include "generation/run_control.h"

namespace velk::generation {

void sqlwritelong(frame::Program& p, const GeneratorCall& call, RunState& state,
                  RunOutputs& outputs);

}  // namespace velk::generation
