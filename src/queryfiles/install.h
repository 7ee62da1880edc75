#pragma once
// The query files' wiring, logic side: the registry check becomes the program's queryregister
// service, zipquery the zipquery service (the zip at the end of a run); Tables > Remove runs
// removetable, Query > Zip, Delete and Unzip run zipquery, deletequery and unzipquery. The start-up
// program calls it after the query definition's Installs. (The query files have no widgets of their
// own yet: their dialogs go through the Screen.)

#include "frame/program.h"

namespace velk::queryfiles {

void Install(frame::Program& p);

}  // namespace velk::queryfiles
