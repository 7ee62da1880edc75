/*
 * Takes one generator call from its opening settings to the calling screen, with the steps object
 * filling in what differs. A return after the guards are taken leaves the recorded tables to the
 * RunGuards destructor, while a complete run restores them itself as its last act.
 */
#include "generation/generator_driver.h"

#include "definition/selection_rules.h"
#include "generation/generator_shell.h"
#include "generation/keys.h"

namespace velk::generation {

void RunGenerator(frame::Program& p, GeneratorSteps& steps, RunState& state) {
  engine::Session& s = p.session;
  const engine::dbf::OpenMode opening = BeginRun(p);
  RunGuards guards(p, std::string(steps.Owner()));
  if (!SaveFirst(p)) return;

  if (!steps.BeforeUnit(p)) {
    state.refused = true;
    return;
  }
  const ChosenUnit unit = ReadChosenUnit(p);
  if (!steps.AfterUnit(p, unit)) {
    state.refused = true;
    return;
  }
  bool labour = false;
  definition::checklabourvar(p, labour);
  const bool longitudinal = steps.Longitudinal();
  const bool main_job = HasMainJob(unit.control, longitudinal) && labour;
  TableLinks links = ReadTableLinks(p);
  if (main_job) {
    modifyrelationshiptable(links);
    steps.MainJobChosen(p);
  } else {
    restorerelationshiptable(links);
  }
  // The keys are taken while links is still whole; Build below receives it by move.
  removeduplicatekeys(p, loadkeyarray(links, unit.control, longitudinal, main_job));
  const std::string weight = RunWeight(p);
  if (!steps.Build(p, main_job, weight, std::move(links))) {
    state.refused = true;
    return;
  }

  StartCommands(p);
  s.Area("tblvarbi").SetFilter("");
  if (!steps.OpenListing(p)) return;
  if (!steps.Run(p)) {
    // Set before returning, because the RunGuards destructor tests glkill and then skips its
    // restore.
    p.g.glkill = true;
    return;
  }
  EndCommands(p);
  steps.Deliver(p);
  s.set_default_mode(opening);
  steps.Finish(p);
  ShowCallingForm(p);
  RestoreGuards(p, steps.Owner());
}

}  // namespace velk::generation
