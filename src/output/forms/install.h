#pragma once
// The wiring of the results subsystem, widget side: the browse window.

#include "frame/forms/main_window.h"
#include "frame/program.h"

namespace velk::output::forms {

// Fills Services::frmbrowse: the generators' last call and the Browse command show FrmBrowse
// over the main window, modal, until the user closes it; registers the Browse command
// (cmdbrowse_Click, output/browse.h), which shows a table through it.
void Install(frame::Program& p, frame::forms::MainWindow& window);

}  // namespace velk::output::forms
