#pragma once
// The two dialogs every run passes through. View Results shows the output options dialog
// frmOptions: eight output options (settings of tblsyscf, kept for every later run and after a
// restart), for a longitudinal query by years whether out-of-scope respondents are included, and
// whether to pick a weight first in the weight dialog frmWeight. Submit starts the run through the
// program's submitquery service, at once or by way of the weight dialog; Back gives the commands
// back (New and Open return with the query screen). Both dialogs are modeless: whoever shows them
// does not wait.
//
// RunDialogs holds what the two forms draw; the forms hand the user's actions to the functions
// below. Without a view (logic tests) the state is all there is.
//
// REQUIRES the window set loaded (tblsyscf, tblwgt open).

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "definition/query_screens.h"
#include "frame/output_options.h"

namespace velk::definition {

// The output options' boxes and their fields of tblsyscf, in the dialog's order.
using frame::kOutputOptions;
using frame::OutputOption;

struct OptionsState {
  bool visible = false;
  bool weight = false;  // chkWeight: open the weight dialog on Submit
  bool outofscope_enabled = false;
  bool outofscope = false;
};

struct WeightState {
  bool visible = false;
  std::string default_weight;  // lblDefaultval
  bool chosen_shown = false;   // lblChosenwgt and lblChosenval
  std::string chosen;
};

class DialogsView {
 public:
  virtual ~DialogsView() = default;
  virtual void Redraw() = 0;
  // The busy pointer over a use button while the run goes on.
  virtual void Busy(bool) {}
};

struct RunDialogs {
  explicit RunDialogs(QueryScreens& screens);
  RunDialogs(const RunDialogs&) = delete;
  RunDialogs& operator=(const RunDialogs&) = delete;

  QueryScreens& q;
  frame::Program& p;
  OptionsState o;
  WeightState w;
  // Captions by logical path in lower case ("frmoptions.chkzip.caption").
  std::map<std::string, std::string> properties;
  DialogsView* view = nullptr;
};

// Registers the dialogs' captions with the program's registry of translated paths, makes the
// query screen hide the options dialog when it is shown, and makes frmOptions_Show the program's
// show_options service (for View Results).
void InstallDialogs(RunDialogs& d);
std::string DialogProperty(const RunDialogs& d, std::string_view path);

// The output option of a tblsyscf field; setting one writes the settings record at once.
bool OutputOptionOn(RunDialogs& d, std::string_view field);
void SetOutputOption(RunDialogs& d, std::string_view field, bool on);

// Shows the options dialog, above the other windows (the View Results command, the weight
// dialog's Back). Its set-up runs in frmOptions_GotFocus, each time it becomes the active window.
void frmOptions_Show(RunDialogs& d);
void frmOptions_GotFocus(RunDialogs& d);
void hidefrmoptions(RunDialogs& d);
// Submit: the out-of-scope choice taken (when offered), then the weight dialog when Weight
// Selection is ticked; else the run with the default weight, or Q00009 for another weight in force
// (Yes runs, No shows the weight dialog).
void frmOptions_cmdOK_Click(RunDialogs& d);
// Back: no run; the commands given back but New and Open.
void frmOptions_cmdCancel_Click(RunDialogs& d);

// The weights offered (tblwgt in its order).
std::vector<std::string> WeightList(RunDialogs& d);
// Shows the weight dialog with the query's default weight and, when one is in force, the chosen
// weight.
void frmWeight_Show(RunDialogs& d);
void frmWeight_lstWeight_Click(RunDialogs& d, std::string_view weight);
// Use Chosen Weight: W00005 while none is shown; else it becomes gcWeight and the query runs.
void frmWeight_cmdChosen_Click(RunDialogs& d);
// Use Default Weight: gcWeight "default" and the query runs.
void frmWeight_cmdDefault_Click(RunDialogs& d);
// Back: to the options dialog, gcWeight unchanged.
void frmWeight_cmdBack_Click(RunDialogs& d);
// The dialog stopped being the active window: the chosen weight is no longer shown.
void frmWeight_LostFocus(RunDialogs& d);

// The commands a run or the options dialog's Back gives back (menu bar redrawn).
void GiveCommandsBack(frame::Program& p);

}  // namespace velk::definition
