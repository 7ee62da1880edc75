#pragma once
// The query files' wiring, logic side: the registry check becomes the program's queryregister
// service, prcsavequery its save service and zipquery the zipquery service (the zip at the end of
// a run); Tables > Remove runs removetable, Query > Zip, Delete and Unzip run zipquery, deletequery
// and unzipquery, and the Save, Save As, New, Open and View Results commands their Clicks. The
// composition root (assembly/assemble.h) calls it after the query definition's Installs. (The query
// files have no widgets of their own: their dialogs go through the Screen.)

#include "definition/query_screens.h"

namespace velk::queryfiles {

void Install(definition::QueryScreens& q);

}  // namespace velk::queryfiles
