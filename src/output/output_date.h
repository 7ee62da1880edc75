#pragma once
// Today's date as the output files stamp it. Every writer takes the date through OutputDate, which
// reads the program's clock, so a test fixes it there.

#include <string>

#include "frame/program_fwd.h"

namespace velk::output {

// Today's date by the program's clock (local time), as yyyy/mm/dd.
std::string OutputDate(const frame::Program& p);

}  // namespace velk::output
