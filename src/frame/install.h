#pragma once
// The frame's wiring, logic side: the Clicks of the frame's own commands (Quit, the language, Data
// Directory) and the hooks of Load that need no widget (initmenuflags, setlang2). The start-up
// program calls it first, before the window set's Load; forms/install.h adds the widgets' part.

#include "frame/program_fwd.h"

namespace velk::frame {

void Install(Program& p);

}  // namespace velk::frame
