#pragma once
// The key columns of a unit of analysis, and the column types and not-applicable codes the
// generators give the variables' columns.

#include <string>
#include <string_view>
#include <vector>

#include "engine/value/number.h"
#include "engine/value/value.h"
#include "frame/program_fwd.h"
#include "generation/table_links.h"

namespace velk::generation {

// The key columns that identify one row of the unit whose control table is `ctrmtbleanal`: the
// control table's child keys and unique identifier; for a cross-sectional query then "year", and
// for a query on the main job "jobid" and (every unit but the person's, whose control table is
// loadcntl) "personid". Empty when the control table has no row in the links.
std::vector<std::string> loadkeyarray(const TableLinks& links, std::string_view ctrmtbleanal,
                                      bool longitudinal, bool lMainjobchar);

// Unchooses in tblvarbi every chosen variable whose name is one of the keys (compared in capitals,
// whole names), so that no column stands twice in a result; the flag stays cleared after the run.
// Works on every record whatever the filter; leaves tblvarbi current on the record it was on.
void removeduplicatekeys(frame::Program& p, const std::vector<std::string>& keys);

// A length code w.d of the catalogue (v_length): the width w, decimal point included, and in its
// first decimal digit the number of decimals d (7.2: width 7, 2 decimals; 9.6: 6 decimals).
struct LengthCode {
  int width = 0;
  int decimals = 0;
};
LengthCode ParseLengthCode(const engine::Value& v_length);

// The column type with which a variable's column is created: the type letter ("N" for Decimal and
// Numeric, "C" for Character, Date and Text), the column type text ("N(10,4) ", "C(8) ", with its
// blank) and the width.
struct VarFormat {
  std::string cType;
  std::string cVarformat;
  int nInteger = 0;
};
VarFormat buildvarformat(std::string_view v_typee, const engine::Value& v_length);

// The not-applicable code of a Decimal variable: w - 1 nines, the last d of them after the point
// (7.2 gives 9999.99, 5.0 gives 9999).
engine::Number missingdecimalvalue(const engine::Value& v_length);

}  // namespace velk::generation
