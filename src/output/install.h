#pragma once
// The wiring of the results subsystem, logic side: the generators' output dispatcher.

#include "frame/program.h"

namespace velk::output {

// Fills Services::useroptions with the output dispatcher (useroptions.h).
void Install(frame::Program& p);

}  // namespace velk::output
