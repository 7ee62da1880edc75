#pragma once
// The rules the query definition consults before it accepts a change or a run: whether the query
// can be saved or run, whether a variable may leave it or enter it, how many columns its result
// will have (at most Gnmaxvar, 254: the table engine allows 255 fields and a table with null
// values gives one of them up), and whether it holds a labour variable (a chosen variable whose
// theme code begins with "053" or "054").
//
// They keep no state: they read the query from the catalogue tables and the globals. Each leaves
// the current work area, and the filters and records of the tables it reads, as it found them,
// except for the lasting effects named below.
//
// REQUIRES the window set's tables open (tblvarbi, tblyear, tblanaly, tblsthem, tblssthm, tblwhere,
// tblordby; tbltable is opened and closed by the count itself).

#include <string>
#include <string_view>
#include <vector>

#include "frame/program_fwd.h"

namespace velk::definition {

// Whether the query may be saved or run: a variable chosen (over the whole dictionary) and, under
// the year table's filter, a year (cross-sectional) or two (longitudinal). Otherwise shows the
// first of I00002 (no variable), I00004 (cross-sectional, no year), I00023 (longitudinal, fewer
// than two years), sets Glprocerror and returns false. Leaves tblyear on its first record.
bool lvarandyearchosen(frame::Program& p);

// Whether the variable `cvarname` (trailing blanks dropped) must stay chosen (`lselected` true):
// a live restriction naming it keeps it (I00020); a sort key alone asks W00001, whose OK deletes
// every sort key of it and packs tblordby, Cancel keeps it. A name in a restriction line is the
// text after its opening brackets up to the first blank, cut before an underscore (the year of a
// longitudinal query). tblvarbi is not touched; tblwhere is left on its first row.
void validatedeselection(frame::Program& p, std::string_view cvarname, bool& lselected);

// Whether the current tblvarbi record may be chosen under the chosen unit and type: never the
// variable "year" (any case); otherwise its sub theme's (fourth character of ct_code "0") or sub
// sub theme's offer flag for the unit. Refused: I00026.
void validateselectvar(frame::Program& p, bool& lselected);

// The chosen variables of the whole dictionary that the chosen unit of analysis does not offer in
// the query's type of analysis, the unit's keys aside: those the rule validateselectvar ticks by
// refuses (a file saved so, or a screen listing another unit's variables), and those of a table
// with rows of its own below the unit (the identifiers every unit is offered: relatvid in a
// person query), each of which would repeat the unit once per row of its table.
std::vector<std::string> ChosenVariablesNotOffered(frame::Program& p);

// The result's columns: `nvarcount` all of them, `nnoofvarschosen` those of chosen variables,
// `nnoofyears` the years counted. The count is the run's: key columns of the unit's table, the
// weight column (one per year in a panel query), the year column (cross-sectional), the main-job
// columns of a query with a labour variable, and the variables, each year-dependent variable of a
// longitudinal query once per year. In a longitudinal query the years are the chosen ones (at least
// two); for the units whose table has no per-year files (marstat, certifct) they are every valid
// year up to the latest chosen, as the run extends them. Leaves tblyear filtered on its valid years
// and on its first record in a longitudinal query.
void variablecounter(frame::Program& p, int& nvarcount, int& nnoofvarschosen, int& nnoofyears);

// Whether a chosen variable, over the whole dictionary, is a labour variable. Leaves tblvarbi the
// current table on its first record, its filter as it was.
void checklabourvar(frame::Program& p, bool& lLabourvar);

// The chosen unit's data table (tblanaly.ctbleanal of the lchosen row), empty when none is chosen.
std::string ChosenUnitTable(frame::Program& p);

}  // namespace velk::definition
