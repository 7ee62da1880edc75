/*
 * Carries the user from the output options, by way of the weight choice where needed, to a run.
 * What the dialogs show lives in RunDialogs, while the decisions a run depends on go to the
 * globals glOutofscope and gcWeight and to the tblsyscf record. Handlers change the state first
 * and redraw after it, and both Submit and the two use buttons end in the same Run. InstallDialogs
 * stores callbacks that refer to the RunDialogs object, so that object must live as long as they
 * can be called.
 */
#include "definition/run_dialogs.h"

#include "definition/commands.h"
#include "definition/default_weight.h"
#include "definition/table_helpers.h"
#include "engine/value/cp1252.h"
#include "frame/messages.h"
#include "frame/text.h"

namespace velk::definition {
namespace {

// Keys must be lower case, because DialogProperty lowers the path before its lookup. Each
// RunDialogs copies this map, so a translated caption changes that copy and not these defaults.
const std::map<std::string, std::string>& DesignCaptions() {
  static const std::map<std::string, std::string> values = {
      {"frmoptions.caption", "Options"},
      {"frmoptions.lblheader.caption",
       "The following options determine the output produced for each processed query."},
      {"frmoptions.chkwritesas.caption", "Record Layout"},
      {"frmoptions.chkwritetxt.caption", "Data File (text format)"},
      {"frmoptions.chkprintrpt.caption", "Data Dictionary"},
      {"frmoptions.chkkeeptab.caption", "Data File (table format)"},
      {"frmoptions.chkwritelabels.caption", "Variable Labels"},
      {"frmoptions.chkwritecodes.caption", "Code Sets"},
      {"frmoptions.chkzip.caption", "Zip Query"},
      {"frmoptions.chkunivariate.caption", "Univariate Statistics"},
      {"frmoptions.chkweight.caption", "Weight Selection"},
      {"frmoptions.chkoutofscope.caption", "Include Out-of-Scope Respondents"},
      {"frmoptions.cmdok.caption", "\\<Submit"},
      {"frmoptions.cmdcancel.caption", "\\<Back"},
      {"frmweight.caption", "Weight Selection"},
      {"frmweight.lbldefaultwgt.caption", "Default Weight:"},
      {"frmweight.lblchosenwgt.caption", "Chosen Weight:"},
      {"frmweight.lbloverride.caption",
       "To override the default weight, select one of the following weights:"},
      {"frmweight.cmdchosen.caption", "Use Chosen Weight"},
      {"frmweight.cmddefault.caption", "Use Default Weight"},
      {"frmweight.cmdback.caption", "Back"},
  };
  return values;
}

void Draw(RunDialogs& d) {
  if (d.view != nullptr) d.view->Redraw();
}

// The run, or, while no run is installed, the commands given back so that nothing stays
// disabled.
void Run(RunDialogs& d) {
  if (d.p.services.submitquery) {
    d.p.services.submitquery();
  } else {
    GiveCommandsBack(d.p);
  }
}

// Goes to the first record on every call, so that reads and writes of an option meet the same
// record wherever the shared work area was left.
engine::WorkArea& Settings(frame::Program& p) {
  engine::WorkArea& cf = p.session.Area("tblsyscf");
  cf.GoTop();
  return cf;
}

}  // namespace

RunDialogs::RunDialogs(QueryScreens& screens)
    : q(screens), p(screens.p), properties(DesignCaptions()) {}

void InstallDialogs(RunDialogs& d) {
  for (const auto& [path, value] : d.properties) {
    // The key is copied into the callback, which runs long after this loop; the dialogs themselves
    // are held by reference.
    d.p.paths.Add(path, [&d, key = path](std::string_view text) {
      d.properties[key] = std::string(text);
      Draw(d);
    });
  }
  d.q.hide_options = [&d] { hidefrmoptions(d); };
  d.p.services.show_options = [&d] { frmOptions_Show(d); };
}

std::string DialogProperty(const RunDialogs& d, std::string_view path) {
  auto it = d.properties.find(engine::Cp1252Lower(path));
  // An unknown path gives an empty caption and adds no entry to the map.
  return it == d.properties.end() ? std::string() : it->second;
}

bool OutputOptionOn(RunDialogs& d, std::string_view field) {
  return LogicalOf(Settings(d.p), field);
}

void SetOutputOption(RunDialogs& d, std::string_view field, bool on) {
  Settings(d.p).Replace(field, engine::Value::Logical(on));
  Draw(d);
}

void frmOptions_Show(RunDialogs& d) {
  d.o.visible = true;
  frmOptions_GotFocus(d);
}

void frmOptions_GotFocus(RunDialogs& d) {
  // The tick lasts only until the dialog next becomes active, so Submit must come before another
  // activation for it to count.
  d.o.weight = false;
  d.o.outofscope_enabled = frame::AnalysisOf(d.p.g) == frame::AnalysisType::kByYears;
  // A box that is not offered shows unticked even when glOutofscope is true.
  d.o.outofscope = d.o.outofscope_enabled && d.p.g.glOutofscope;
  Draw(d);
}

void hidefrmoptions(RunDialogs& d) {
  d.o.visible = false;
  Draw(d);
}

void frmOptions_cmdOK_Click(RunDialogs& d) {
  hidefrmoptions(d);
  // Without this condition the unticked state of a disabled box would overwrite a glOutofscope
  // that came with the query.
  if (d.o.outofscope_enabled) d.p.g.glOutofscope = d.o.outofscope;
  if (d.o.weight) {
    frmWeight_Show(d);
  } else if (d.p.g.gcWeight == "default") {
    Run(d);
  } else {
    // The answer comes back in gndispcode; anything but Yes leads to the weight dialog.
    frame::dispmess(d.p, "Q00009");
    if (d.p.g.gndispcode == frame::kAnswerYes) {
      Run(d);
    } else {
      frmWeight_Show(d);
    }
  }
}

void frmOptions_cmdCancel_Click(RunDialogs& d) {
  hidefrmoptions(d);
  GiveCommandsBack(d.p);
}

std::vector<std::string> WeightList(RunDialogs& d) {
  std::vector<std::string> out;
  engine::WorkArea& w = d.p.session.Area("tblwgt");
  // Zero stands for an area already at its end, where the loop below leaves it again; otherwise
  // the record is restored.
  const uint32_t at = w.Eof() ? 0 : w.Recno();
  for (w.GoTop(); !w.Eof(); w.Skip()) out.push_back(TextOf(w, "weight"));
  if (at != 0) w.Go(at);
  return out;
}

void frmWeight_Show(RunDialogs& d) {
  std::string weight;
  defaultweight(d.p, weight);
  d.w.default_weight = frame::RTrim(weight);
  d.w.chosen_shown = d.p.g.gcWeight != "default";
  d.w.chosen = d.w.chosen_shown ? d.p.g.gcWeight : std::string();
  d.w.visible = true;
  Draw(d);
}

void frmWeight_lstWeight_Click(RunDialogs& d, std::string_view weight) {
  d.w.chosen_shown = true;
  d.w.chosen = std::string(weight);
  Draw(d);
}

void frmWeight_cmdChosen_Click(RunDialogs& d) {
  // A text left in the state counts only while it is shown, and one of blanks counts as no choice.
  const std::string chosen = d.w.chosen_shown ? frame::AllTrim(d.w.chosen) : std::string();
  if (chosen.empty()) {
    frame::dispmess(d.p, "W00005");
    return;
  }
  // Set before Run, since the submitquery service takes no arguments and a run can learn the
  // weight only from the global.
  d.p.g.gcWeight = chosen;
  d.w.visible = false;
  Draw(d);
  if (d.view != nullptr) d.view->Busy(true);
  Run(d);
  if (d.view != nullptr) d.view->Busy(false);
}

void frmWeight_cmdDefault_Click(RunDialogs& d) {
  // The word "default" is a marker, not a weight name: Submit compares against it to run without
  // asking.
  d.p.g.gcWeight = "default";
  d.w.visible = false;
  Draw(d);
  if (d.view != nullptr) d.view->Busy(true);
  Run(d);
  if (d.view != nullptr) d.view->Busy(false);
}

void frmWeight_cmdBack_Click(RunDialogs& d) {
  d.w.visible = false;
  // Showing the options again also clears the Weight Selection tick and reloads the out-of-scope
  // box from the global that Submit has already written.
  frmOptions_Show(d);
}

void frmWeight_LostFocus(RunDialogs& d) {
  // Only the display is cleared; a weight in force stays in gcWeight and is shown again by the
  // next frmWeight_Show.
  d.w.chosen_shown = false;
  d.w.chosen.clear();
  Draw(d);
}

void GiveCommandsBack(frame::Program& p) {
  for (std::string_view k :
       {"mnuquery", "mnuview", "cmdquitsys", "cmdrestrict", "cmdorderby", "cmdfind", "cmdpreview",
        "cmdviewresults", "cmddatadir", "cmdbrowse", "cmdchooselang", "cmdhelp", "mnuhelp",
        "cmdsaveasquery", "mnutables"}) {
    EnableCommand(p, k);
  }
  RedrawMenu(p);
}

}  // namespace velk::definition
