#pragma once
// The query definition file set (docs/formats/queryfiles.md): the files that hold a query's
// choices, named after the query in its directory. Writing takes the query on screen from the
// working tables and the globals; reading gives the parameter file's values and the variables'
// choices as plain values, after bringing the files of earlier versions up to date in place.
//
// REQUIRES for all: the window set loaded (tblvarbi, tblyear, tblwhere, tblordby, tblanaly open;
// the template tblparms in the program's directory).

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/value/value.h"
#include "frame/program.h"

namespace velk::queryfiles {

// A file of a saved query that cannot be used as it is: not a table, damaged, missing a field the
// program reads, a field of another type, or a value the program refuses. `file` is the path as the
// file system spells it; `what` says what is wrong, in English, as the engine's own texts do.
class QueryFileError : public std::runtime_error {
 public:
  // `code`: the message that tells the user (E00120, a file that cannot be used; E00121, a weight
  // that is no weight of the survey).
  QueryFileError(std::string file, const std::string& what, std::string code = "E00120")
      : std::runtime_error(file + ": " + what),
        file_(std::move(file)),
        what_(what),
        code_(std::move(code)) {}
  const std::string& file() const { return file_; }
  const std::string& damage() const { return what_; }
  const std::string& code() const { return code_; }

 private:
  std::string file_, what_, code_;
};

// Whether `name` (blanks around it ignored, any case) is the weight of a row of tblwgt, the
// weights the survey offers. REQUIRES tblwgt open.
bool IsSurveyWeight(frame::Program& p, std::string_view name);

// Writes the set under the current names: the years file gcyeartbl (the chosen years the year
// table's filter shows), the variables file gcvarbitbl with its index gcquerytbl + "z.CDX" (tag
// v_name, and tag nsequence while the imported order is kept), the restrictions file gcwheretbl
// and the sort-order file gcordbytbl (the rows not marked deleted, or no file when the table has
// no row at all), and the parameter file gcparmtbl (one record on the template's structure).
//
// Every file is first written beside its place under a temporary name; only when all are written
// do they replace the old ones, and the optional files without rows are deleted, as one change
// that a crash cannot leave half made (set_change.h). A failure (a directory that cannot be
// written, a full disk, a file of the set held by another program) raises engine::Error and leaves
// every file under those names as it was, and no temporary file.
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
// first record. Fields are found by name without regard to case; other fields are kept. A file
// that is no table or is damaged, that has no record, or lacks cunitanaly or llong (for which no
// value could stand in), or holds one of the six fields with another type, raises QueryFileError.
QueryParameters ReadParameters(frame::Program& p);

// A variable's choices as the variables file holds them.
struct SavedVariable {
  bool lchosen = false;
  bool lorderby = false;
  int nsequence = 0;
};

// Opens the variables file gcvarbitbl for exclusive use, adds nsequence (numeric 3, 0 in every
// record) when it lacks it, and reads its records not marked deleted by v_name (trailing blanks
// dropped; of a name given twice the first record counts). A file that is no table, is damaged, or
// lacks v_name or holds lchosen, lorderby, v_name or nsequence with another type raises
// QueryFileError (a file without lchosen or lorderby reads them as false).
std::map<std::string, SavedVariable> ReadVariables(frame::Program& p);

// The years of the years file gcyeartbl whose lchosen is true, in record order. A file that is no
// table, is damaged, or lacks cyear raises QueryFileError.
std::vector<std::string> ReadYears(frame::Program& p);

// The records not marked deleted of the restrictions or sort-order file `file` (program text),
// each as the values of the fields of the working table `like`, in that table's field order; empty
// when the file does not exist. Every field of `like` must be in the file (by name, any case) with
// the same type and a width that fits, else QueryFileError; a file that is no table or is damaged
// raises it too.
std::vector<std::vector<engine::Value>> ReadRowsLike(frame::Program& p, const std::string& file,
                                                     engine::WorkArea& like);

}  // namespace velk::queryfiles
