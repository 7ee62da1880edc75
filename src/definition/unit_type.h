#pragma once
// The unit of analysis (CboUnitanal, the units tblanaly's filter shows: those offered for the type
// in force) and the type of analysis (opgTypeAnal: 1 Cross Sectional, 2 Longitudinal (Year), 3
// Longitudinal (Panel)). Changing either starts a new query, after W00003 (unit) or W00004 (type)
// when the query has unsaved changes (Save enabled); any answer but OK keeps the query and puts
// the control back to the value in force. Then only the themes offered for the unit and type are
// listed.
//
// REQUIRES the window set loaded.

#include <string>
#include <vector>

#include "definition/query_screens.h"

namespace velk::definition {

// The list is about to open: it remembers the unit in force (gcnounitanal) and its item
// (gnlistid), to go back to on Cancel.
void CboUnitanal_DropDown(QueryScreens& q);

// The user picked list item `item` (from 1): the unit on that row of tblanaly becomes the current
// row and, on OK, the query's unit. A pick made without opening the list (the keyboard) is undone
// on Cancel like any other: the unit in force is then taken here.
void CboUnitanal_Click(QueryScreens& q, int item);

// The option group is created: Cross Sectional, not longitudinal.
void opgTypeAnal_Init(QueryScreens& q);

// The user picked `value`; the option group already shows it.
void opgTypeAnal_InteractiveChange(QueryScreens& q, int value);

// The unit list's items: the field CboUnitanal's RowSource names, of every unit tblanaly's filter
// shows, in its order. tblanaly's record pointer stays where it was.
std::vector<std::string> UnitItems(QueryScreens& q);

// Filters tbltheme to the themes offered for the chosen unit and the type in force, on its first
// row (no theme at all when the unit's number is not two digits).
void FilterThemes(QueryScreens& q);

}  // namespace velk::definition
