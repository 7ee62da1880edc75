#pragma once
// Saving the query on screen and the commands that carry a defined query to a saved file set or
// to a run: Save, Save As, New and View Results.
//
// REQUIRES for all: the window set loaded.

#include <functional>
#include <string_view>

#include "frame/program_fwd.h"

namespace velk::queryfiles {

// Saves the query: with "saveAs", or while the query has never been saved (glNewquery), the name
// is asked first (getqueryname "saveAs"); "save" of a saved query writes under its current names
// whatever an earlier dialog left. Cancelled dialog: nothing written, no message, Glprocerror true.
// Written: Save and Save As disabled, glNewquery false, I00001. A set that cannot be written: the
// error is reported by the error handler, the files under that name stay as they were, no I00001,
// the query keeps its unsaved changes (Save and Save As enabled), Glprocerror true and gcnewquery
// empty (so that a run asking for the save ends with I00008). The current table, its filter and
// record are as before.
void prcsavequery(frame::Program& p, std::string_view cwherefrom);

// Save and Save As (cmdsavequery.Click, cmdsaveasquery.Click): when the query has a variable and
// enough years (the lvarandyearchosen service), prcsavequery with "save" / "saveAs" and Save As
// enabled again; Glprocerror false in every case.
void cmdsavequery_Click(frame::Program& p);
void cmdsaveasquery_Click(frame::Program& p);

// New (cmdnewquery.Click): the query on screen is discarded without a question and a new one
// starts (the newquery service with "CMDNEWQUERY"); the commands needing variables disabled, Open
// and New enabled, the sub theme grid hidden (`hide_subthemes`, when given).
void cmdnewquery_Click(frame::Program& p, const std::function<void()>& hide_subthemes = {});

// What View Results asks of the query definition: the result's column count and the output
// options dialog.
struct ViewResultsSteps {
  std::function<int()> column_count{};
  std::function<void()> show_options{};
};

// View Results (cmdviewresults.Click): above Gnmaxvar columns E00002; then, in every case, the
// lvarandyearchosen test (its message follows E00002). Both passed: the thirteen commands of a run
// disabled in order and the output options dialog shown. The current table's state is as before.
void cmdviewresults_Click(frame::Program& p, const ViewResultsSteps& steps);

}  // namespace velk::queryfiles
