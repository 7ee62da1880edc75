/*
 * Carries out the toolbar commands around a defined query: saving it, starting a new one and
 * opening the output options. Save and Save As share one path, which checks the query, asks for a
 * name if needed and writes the file set under an error trap. Glprocerror carries cancellation and
 * failure between these steps, so the order in which it is cleared and read matters.
 */
#include "queryfiles/save_commands.h"

#include "frame/enabling.h"
#include "frame/error_trap.h"
#include "frame/guards.h"
#include "frame/messages.h"
#include "queryfiles/getqueryname.h"
#include "queryfiles/query_file_set.h"

namespace velk::queryfiles {
namespace {

// Without the service the query counts as incomplete: the user gets I00002 and the caller sees
// Glprocerror true.
bool VariablesAndYearsChosen(frame::Program& p) {
  if (p.services.lvarandyearchosen) return p.services.lvarandyearchosen();
  frame::dispmess(p, "I00002");
  p.g.Glprocerror = true;
  return false;
}

// Writes the set under the trap, so that a failure is shown by the error handler; the trap and
// gnerror of the caller (a run asks for this save) are as they were afterwards.
bool WriteReported(frame::Program& p) {
  // These copies must be taken before the trap is armed and gcDataTable is redirected for the
  // write; they are put back whether or not it succeeds.
  const frame::ErrorTrap trap = p.trap;
  const int gnerror = p.g.gnerror;
  const std::string datatable = p.g.gcDataTable;
  p.g.gcDataTable = std::string(frame::kSystemTable);
  frame::ArmTrap(p, false);
  const bool written = frame::Trapped(p, "WriteQueryFileSet(p)", "prcsavequery", __LINE__,
                                      [&p] { WriteQueryFileSet(p); });
  p.trap = trap;
  p.g.gnerror = gnerror;
  p.g.gcDataTable = datatable;
  return written;
}

void SaveCommand(frame::Program& p, std::string_view how) {
  if (VariablesAndYearsChosen(p)) {
    // A successful save disables Save As along with Save, so it is enabled again here.
    prcsavequery(p, how);
    frame::enabletoolbutton(p, "cmdsaveasquery");
    frame::RedrawMenuBar(p);
  }
  // Clears the flag after a cancel or failure too; only direct callers of prcsavequery can read
  // the outcome from it.
  p.g.Glprocerror = false;
}

}  // namespace

void prcsavequery(frame::Program& p, std::string_view cwherefrom) {
  frame::Globals& g = p.g;
  frame::recordcurrentdbf(p, "nSavequeryworkarea", "nSavequeryrecno", "cSavequeryfilter");
  // getqueryname reports a cancelled dialog through this flag, so a value left from earlier must
  // not be mistaken for one.
  g.Glprocerror = false;
  bool named = true;
  if (cwherefrom == "saveAs" || g.glNewquery) {
    getqueryname(p, "saveAs");
    named = !g.Glprocerror;
  }
  if (named) {
    // The query is marked unchanged before the write; the failure branch takes this back.
    frame::changed(p, false);
    if (WriteReported(p)) {
      g.glNewquery = false;
      frame::dispmess(p, "I00001");
    } else {
      // Nothing was replaced: the query on screen is still the only copy of its changes.
      frame::changed(p, true);
      g.Glprocerror = true;
      g.gcnewquery.clear();
    }
  }
  frame::restorecurrentdbf(p, "nSavequeryworkarea", "nSavequeryrecno", "cSavequeryfilter",
                           "prcsavequery");
}

void cmdsavequery_Click(frame::Program& p) { SaveCommand(p, "save"); }
void cmdsaveasquery_Click(frame::Program& p) { SaveCommand(p, "saveAs"); }

void cmdnewquery_Click(frame::Program& p, const std::function<void()>& hide_subthemes) {
  if (p.services.newquery) p.services.newquery("CMDNEWQUERY");
  frame::novariableschosen(p);
  frame::enabletoolbutton(p, "cmdopenquery");
  if (hide_subthemes) hide_subthemes();
  frame::RedrawMenuBar(p);
}

void cmdviewresults_Click(frame::Program& p, const ViewResultsSteps& steps) {
  frame::recordcurrentdbf(p, "nViewresultworkarea", "nViewresultrecno", "cViewresultfilter");
  const int columns = steps.column_count ? steps.column_count() : 0;
  const bool within = columns <= p.g.Gnmaxvar;
  if (!within) frame::dispmess(p, "E00002");
  // Evaluated on its own line, not inside the condition below, so that its message appears even
  // when the column limit has already failed. With Gnmaxvar at 100, for example, 100 columns pass
  // and 101 give E00002.
  const bool complete = VariablesAndYearsChosen(p);
  if (within && complete) {
    for (std::string_view key : {"mnuquery", "mnuview", "mnutables", "cmdquitsys", "cmdnewquery",
                                 "cmdopenquery", "cmdrestrict", "cmdorderby", "cmdfind",
                                 "cmdpreview", "cmdviewresults", "cmddatadir", "cmdbrowse"}) {
      frame::disabletoolbutton(p, key);
    }
    frame::RedrawMenuBar(p);
    if (steps.show_options) steps.show_options();
  }
  // Reached after a refusal as well, so the recorded table state is restored on both paths.
  frame::restorecurrentdbf(p, "nViewresultworkarea", "nViewresultrecno", "cViewresultfilter",
                           "viewresult");
}

}  // namespace velk::queryfiles
