#pragma once
// The univariate statistics report (.UST): for each call of a run, one section describing that
// call's rows, with a block for every chosen variable among the result's columns. The report's
// lines gather in the line table X1AUST in the temporary directory, which the run's first call
// creates and its last call writes to the report file and deletes, so a cross-sectional run gives
// one section per year in one file. The old report is replaced only by a complete new one: a run
// stopped before its last call leaves the earlier report as it was.
//
// The call reads the catalogue tables the window set keeps open (tblvarbi, tblcdebi, tblanaly,
// tblyear, tblwhere) by record, without moving their pointers or changing their filters or
// orders; the current work area is the same afterwards. The rows are read from the table open
// under `results`, which must hold the weight column.

#include <string>
#include <string_view>

#include "frame/program_fwd.h"
#include "output/statistics_layout.h"
#include "output/writers.h"

namespace velk::output {

struct ReportCall {
  // The query: `result` the alias of the open table holding this call's rows, the report file
  // its File(".UST"), the report's language its `language`.
  OutputQuery query;
  std::string weight;  // the weight's name, without the "a" of its column
  std::string year;    // the call's year; in a longitudinal run the latest chosen year
  bool first = true;   // first call of the run (a longitudinal run's one call is both)
  bool last = true;    // last call of the run
  std::string today;   // the date of the section, yyyy/mm/dd
};

// Adds this call's section to the report, and writes the report on the last call. Shows I00055 on
// the status window. Engine errors (a missing weight column, a file that cannot be written)
// propagate to the caller's error trap; the line table then stays open for the run's clean-up.
void WriteUnivariateReport(frame::Program& p, const ReportCall& call);

// The output dispatcher's call: the query on screen (QueryOnScreen) with cQueryresults as the
// table of the call's rows, today's date (OutputDate).
void univstatmain(frame::Program& p, std::string_view cWeight, std::string_view cQueryresults,
                  std::string_view cMaxyear, bool lFirstyear, bool lLastyear);

}  // namespace velk::output
