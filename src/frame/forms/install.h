#pragma once
// The frame's wiring, widget side: the main window's toolbar and menu hooks, the end of the event
// loop, and closing the main window running the quit command. The composition root
// (assembly/forms/assemble_forms.h) calls it right after frame::Install (install.h), before the
// window set's Load.

#include "frame/forms/main_window.h"
#include "frame/program.h"

namespace velk::frame::forms {

void Install(Program& p, MainWindow& window);

}  // namespace velk::frame::forms
