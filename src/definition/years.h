#pragma once
// Reference years and panels on the query definition screen: the year grid Grdyear lists the valid
// years of tblyear (newest first) or, in a longitudinal query by panel, the panels of tblPanel.
//
// Rules the grid keeps:
// - cross-sectional: years are ticked and unticked freely;
// - longitudinal by years: a year a restriction or a sort key uses stays ticked (see
//   validatedeselectyear);
// - by panel: one panel (or one overlap of two) is ticked at a time, gcPanel holds its panel part
//   ("3", "2+3") and exactly its extraction years are ticked; a second panel replaces the first
//   only while the query has no restriction and no sort key (else I00057); a panel one of whose
//   years is restricted or sorted cannot be unticked (I00056);
// - years before 1992 are invalid, so not listed, while the query is longitudinal.
//
// REQUIRES the window set loaded (tblyear, tblPanel, tblvarbi, tblwhere, tblordby open).

#include <string_view>

#include "definition/query_screens.h"

namespace velk::definition {

// The first year of survey data that longitudinal queries may use.
inline constexpr std::string_view kFirstLongitudinalYear = "1992";

// The grid lists years (lblyear shown) / panels (lblPanel shown).
void setyeargrid(QueryScreens& q);
void setpanelgrid(QueryScreens& q);

// Ticks the extraction years of gcPanel among the listed years, unticking every other: a panel p
// from 1992 + 3(p - 1) to six years later; a pair p1+p2 the years common to both, 1992 + 3(p2 - 1)
// to 1992 + 3(p1 - 1) + 6. The upper end is capped at the latest listed year. A gcPanel that names
// no panel ticks nothing.
void setpanelyears(QueryScreens& q);

// Whether `year` must stay ticked: a live restriction line holding its four characters anywhere
// keeps it (years mode: I00024); a sort key of that year alone asks W00002 in years mode (OK:
// every sort key of the year is deleted and tblordby packed; Cancel keeps the year) and keeps it
// silently in panel mode. tblwhere and tblordby are left at their first row.
void validatedeselectyear(QueryScreens& q, std::string_view year, bool& lselected);

// In a longitudinal query by years only: every year before 1992 becomes invalid and leaves the
// grid. Ticks are not touched. Elsewhere nothing changes.
void disableyear(QueryScreens& q);

// The user ticked or unticked the current row of the grid's table (its lchosen already written):
// the rules above, then Restrict and Order enabled as the query allows, the query marked changed
// (also after a refusal) and the current work area given back. Returns false when the click was
// refused (the row's tick was set back).
bool Grdyear_Click(QueryScreens& q);

}  // namespace velk::definition
