#pragma once
// The new-query reset: the current query becomes a new, empty one. It asks nothing; the callers
// that may lose unsaved changes ask first.
//
// `origin` names the caller: "INIT" (the window set's Init), "CMDNEWQUERY" (the New command),
// "OPGTYPEANAL" (the type of analysis, already set for the new type) or "UNITANAL" (the unit
// combo, the new unit picked). Every caller but "UNITANAL" gets the first unit offered for the type
// in force chosen (tblanaly left filtered to the units of that type) and the unit combo on its
// first item; "UNITANAL" leaves tblanaly and the combo alone. After "CMDNEWQUERY" tbltheme has no
// filter; the other callers leave its filter. The type of analysis (gllongitudinal, gcPanel) is
// kept.
//
// Afterwards: no theme, sub theme, sub sub theme, year, panel or variable is ticked; tblyear is
// filtered to its valid years, tblvarbi has no filter; tblwhere and tblordby are empty; the query
// is named "NEW QUERY" ("NOUVELLE REQUÊTE" in French) in the screens' titles; Import Variables is
// enabled and the commands are those of a query without variables; the sub theme grid is hidden.
// The work area current on entry is current again with its filter and record.
//
// REQUIRES the window set loaded (the catalogue tables and tblwhere, tblordby open, the latter two
// exclusively).

#include <string_view>

#include "definition/query_screens.h"

namespace velk::definition {

void newquery(QueryScreens& q, std::string_view origin);

// The query's name while it has none, in a language ("E" or "F").
std::string NewQueryName(std::string_view language);

}  // namespace velk::definition
