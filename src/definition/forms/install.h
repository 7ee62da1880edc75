#pragma once
// The query definition's wiring, widget side: the query screens' forms are created over the main
// window (the query definition screen becomes its centre), they follow disableforms and
// enableforms, and they go with the window set's other forms at its release. The composition root
// (assembly/forms/assemble_forms.h) calls it after definition::Install (../install.h).

#include <QMainWindow>

#include "definition/forms/query_screens_forms.h"
#include "definition/query_screens.h"

namespace velk::definition::forms {

// The forms stay owned by the program's destroy_forms hook; the result is for looking at them.
// REQUIRES the window set loaded (the grids bind the catalogue tables).
QueryScreensForms& Install(QueryScreens& q, QMainWindow& window);

}  // namespace velk::definition::forms
