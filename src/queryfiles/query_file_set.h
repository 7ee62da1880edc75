#pragma once
// The query definition file set (docs/formats/queryfiles.md): the files that hold a query's
// choices, named after the query in its directory. Writing takes the query on screen from the
// working tables and the globals; reading gives the parameter file's values and the variables'
// choices as plain values, after bringing the files of earlier versions up to date in place.
//
// REQUIRES for all: the window set loaded (tblvarbi, tblyear, tblwhere, tblordby, tblanaly open;
// the template tblparms in the program's directory).

#include <map>
#include <string>

#include "frame/program.h"

namespace velk::queryfiles {

// Writes the set under the current names: the years file gcyeartbl (the chosen years the year
// table's filter shows), the variables file gcvarbitbl with its index gcquerytbl + "z.CDX" (tag
// v_name, and tag nsequence while the imported order is kept), the restrictions file gcwheretbl
// and the sort-order file gcordbytbl (the rows not marked deleted, or no file when the table has
// no row at all), and the parameter file gcparmtbl (one record on the template's structure).
//
// Every file is first written beside its place under a temporary name; only when all are written
// do they replace the old ones, and then the optional files without rows are deleted. A failure
// (a directory that cannot be written, a full disk, a file of the set held by another program)
// raises engine::Error and leaves every file under those names as it was, and no temporary file.
// The working tables' filters, orders and record pointers are as they were.
void WriteQueryFileSet(frame::Program& p);

// The parameter file's values as the program takes them.
struct QueryParameters {
  std::string cunitanaly;  // the unit's two-digit number
  bool llong = false;
  std::string cWeight;  // empty: the default weight (null, blank or missing)
  bool lSort = true;
  bool lOutscope = false;
  std::string cPanel = "0";  // trailing blanks dropped
};

// Opens the parameter file gcparmtbl for exclusive use, adds the fields an earlier version lacks
// (cWeight null, lSort true, lOutscope false, cPanel "0", at the end of the record) and reads its
// first record. Fields are found by name without regard to case; other fields are kept.
QueryParameters ReadParameters(frame::Program& p);

// A variable's choices as the variables file holds them.
struct SavedVariable {
  bool lchosen = false;
  bool lorderby = false;
  int nsequence = 0;
};

// Opens the variables file gcvarbitbl for exclusive use, adds nsequence (numeric 3, 0 in every
// record) when it lacks it, and reads its records not marked deleted by v_name (trailing blanks
// dropped; of a name given twice the first record counts).
std::map<std::string, SavedVariable> ReadVariables(frame::Program& p);

// The years of the years file gcyeartbl whose lchosen is true, in record order.
std::vector<std::string> ReadYears(frame::Program& p);

}  // namespace velk::queryfiles
