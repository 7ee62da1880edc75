#pragma once
// The one sequence every generator call follows, with the steps that differ between the
// cross-sectional generator (sqlwrite.cpp) and the longitudinal ones (long_generator.cpp) passed
// in. The driver owns the order: the run's settings and guards, the save-first question, the
// unit, the main job and its relationships, the duplicate keys, the weight, then the generator's
// query and commands, the listing, the run, the result and the run's end.

#include <string>
#include <string_view>

#include "frame/program_fwd.h"
#include "generation/cross_section_query.h"
#include "generation/run_control.h"
#include "generation/table_links.h"

namespace velk::generation {

class GeneratorSteps {
 public:
  virtual ~GeneratorSteps() = default;
  // The generator's name: the owner of the table-state guards.
  virtual std::string_view Owner() const = 0;
  // Whether the generator is longitudinal (which units carry the main job, and the keys it loads).
  virtual bool Longitudinal() const = 0;
  // Before the unit is read; false refuses the run (its message shown).
  virtual bool BeforeUnit(frame::Program& p) {
    (void)p;
    return true;
  }
  // Once the unit is read; false refuses the run (its message shown).
  virtual bool AfterUnit(frame::Program& p, const ChosenUnit& unit) {
    (void)p;
    (void)unit;
    return true;
  }
  // With the main job's relationships in place: what else the main job needs.
  virtual void MainJobChosen(frame::Program& p) { (void)p; }
  // Reads the query, checks its clauses and builds its commands; false refuses the run (its
  // message shown) before anything runs or is deleted.
  virtual bool Build(frame::Program& p, bool main_job, const std::string& weight,
                     TableLinks links) = 0;
  // The listing and the parameter file made ready once the commands have started; false ends the
  // call there (stopped).
  virtual bool OpenListing(frame::Program& p) = 0;
  // The commands run; false when the run was stopped.
  virtual bool Run(frame::Program& p) = 0;
  // Once the commands have ended: the result published, shown and handed to the outputs, the
  // temporary tables removed.
  virtual void Deliver(frame::Program& p) = 0;
  // Once the opening mode is back: the listing exported and what else ends the call.
  virtual void Finish(frame::Program& p) = 0;
};

// One generator call. A refusal sets state.refused; a stopped run sets glkill and returns at once.
void RunGenerator(frame::Program& p, GeneratorSteps& steps, RunState& state);

}  // namespace velk::generation
