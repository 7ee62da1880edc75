#pragma once
// The query files' wiring, logic side: the registry check becomes the program's queryregister
// service and prcsavequery its save service; Tables > Remove runs removetable, and the Save, Save
// As, New, Open and View Results commands their Clicks. The start-up program calls it after the
// query definition's Installs. (The query files have no widgets of their own: their dialogs go
// through the Screen.)

#include "definition/query_screens.h"

namespace velk::queryfiles {

void Install(definition::QueryScreens& q);

}  // namespace velk::queryfiles
