#pragma once
// The wiring of the results subsystem, logic side: the outputs a run hands its results to.

#include <memory>

#include "frame/program_fwd.h"
#include "generation/run_outputs.h"

namespace velk::output {

// The outputs of p's runs: the result shown through Services::frmbrowse (the browse window the
// output's forms or a headless front provide) and each call given to the dispatcher
// (useroptions.h). The composition root hands them to generation::Install.
std::shared_ptr<generation::RunOutputs> MakeRunOutputs(frame::Program& p);

}  // namespace velk::output
