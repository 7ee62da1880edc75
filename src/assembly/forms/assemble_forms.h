#pragma once
// The composition root with the Qt forms: AssembleLogic (../assemble.h) with each subsystem's forms
// Install as its front, over the main window.

#include "assembly/assemble.h"
#include "definition/forms/query_screens_forms.h"
#include "frame/forms/main_window.h"

namespace velk::assembly::forms {

struct AssembledForms {
  Assembled result = Assembled::kNotLoaded;
  // The query screens' forms, once the definition's forms are installed (owned by the program's
  // destroy_forms); nullptr before.
  definition::forms::QueryScreensForms* query_forms = nullptr;
};

// REQUIRES: a QApplication, and startup(q.p) opened the window set. Throws as AssembleLogic does.
AssembledForms AssembleForms(definition::QueryScreens& q, frame::forms::MainWindow& window,
                             const AfterStep& after_step = {});

}  // namespace velk::assembly::forms
