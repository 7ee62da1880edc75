#pragma once
// sqlwritepanel, the longitudinal generator by panel: called once per run by run control
// (run_control.h) when the query is longitudinal and gcPanel is not "0". It follows one panel (or
// a pair of panels) over the years setpanelyears chose: the universe is the panel's longitudinal
// persons of person (wave21 "0", panel21 the panel or either of the pair), carried to the unit of
// analysis through the unit table of every chosen year; every year has its own weight column,
// from that year's dec31m. Otherwise the run is the longitudinal run by years (long_generator.h);
// the parameter file records the weight, not the out-of-scope choice, which plays no part.

#include "frame/program_fwd.h"
#include "generation/run_control.h"

namespace velk::generation {

void sqlwritepanel(frame::Program& p, const GeneratorCall& call, RunState& state,
                   RunOutputs& outputs);

}  // namespace velk::generation
