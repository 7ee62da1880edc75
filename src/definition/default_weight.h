#pragma once
// The query's default weight, the weight a run uses unless the user picks another in the weight
// dialog. The dialog and the run ask the same rule, so they name the same weight:
//
//   longitudinal by years: ilwcp26 when the lowest and the highest chosen year lie in the same
//     three-year block ((year - 1993) / 3, truncated), the combined weight of the two overlapping
//     panels that cover them; for the units marstat and certifct only the latest year counts, so
//     always ilwcp26; otherwise ilgwt26;
//   longitudinal by panel: ilwcp26 for a pair of panels ("2+3"), ilgwt26 for one panel or none;
//   cross-sectional: the person unit (loadcntl) ilbwt26 with a labour variable chosen anywhere in
//     the query, else icswt26; every other unit its tblanaly csweight, as the field holds it.
//
// Shows nothing. Afterwards tblvarbi is the current table with its filter and record as before,
// tblanaly is on the chosen unit's row, tblyear has its filter and record back.
//
// REQUIRES the window set's tables open.

#include <string>

#include "frame/program_fwd.h"

namespace velk::definition {

void defaultweight(frame::Program& p, std::string& cDefaultwgt);

}  // namespace velk::definition
