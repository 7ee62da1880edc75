#pragma once
// The query definition's wiring, logic side: the type of analysis starts (opgTypeAnal's Init), the
// screens' texts join the program's registry of translated paths, and newquery and disableyear
// become the program's services. The composition root (assembly/assemble.h) calls it after the
// window set's Load and before forms/install.h.
//
// REQUIRES the window set loaded (the catalogue tables open).

#include "definition/query_screens.h"

namespace velk::definition {

void Install(QueryScreens& q);

}  // namespace velk::definition
