#pragma once
// Run control: one confirmed Submit becomes one run of the query. submitquery calls the generator
// that fits the type of analysis (the cross-sectional one once per chosen year, a longitudinal one
// once), cleans up with killquery when the run was stopped, and gives the user the commands back.
// deleteoldtables, which a generator calls when its run begins, removes the previous result of the
// query and whatever an earlier run left in the temporary directory.
//
// A registration in the database queries is acted on only when its path is this query's own
// result file: another directory's kept result of the same name is left alone.

#include <functional>
#include <memory>
#include <string>

#include "frame/program_fwd.h"
#include "generation/run_outputs.h"

namespace velk::generation {

// One generator call as run control makes it.
struct GeneratorCall {
  std::string cCuryear;  // the year of a cross-sectional call (four digits); empty otherwise
  bool lFirstyear = true;
  bool lLastyear = true;
};

// What a call tells run control besides glkill (stopped) and gcnewquery (empty: the save was
// declined and I00008 shown).
struct RunState {
  // The query cannot be run as it stands (a restriction or sort key refused, the message shown):
  // nothing was run or deleted, so no later year runs and there is nothing to clean up.
  bool refused = false;
};

// A generator: the cross-sectional one is called once per chosen year, the longitudinal ones once
// with an empty year and both flags true. A stopped call sets glkill and returns at once, leaving
// its tables and files for killquery.
using Generator = std::function<void(frame::Program&, const GeneratorCall&, RunState&)>;
struct Generators {
  Generator sqlwrite{};       // cross-sectional
  Generator sqlwritelong{};   // longitudinal by years (gcPanel "0")
  Generator sqlwritepanel{};  // longitudinal by panel
};

// The program's own generators, which hand their results to `outputs` (held by reference: it
// outlives the generators). A slot left empty (in tests) runs nothing.
Generators BuiltInGenerators(RunOutputs& outputs);

// Runs the query on screen (see above). A chosen weight that is not one of tblwgt's is refused
// with E00121 before any generator is called. REQUIRES the window set open.
void submitquery(frame::Program& p, const Generators& generators);

// The clean-up of a stopped run, under I00041 on the status window: the job table's link repaired,
// every table but the window set's closed, the temporary directory's tables deleted, the partial
// result (when its registration is this query's own) and the listing removed, the command strings
// emptied, tblyear filtered to the valid years, the table states a generator saved put back.
void killquery(frame::Program& p);

// Removes the query's previous result (its registration only when it is this query's own file; the
// file at the query's result path .SQR or .DBF in any case), the longitudinal fill table X1A5Z9Y1
// of the query's directory, and every file of the temporary directory whose name begins with X.
// Shows nothing; the current database and the default directory are as before. The new result
// is then held back (engine::Session::HoldBack): the run builds it in a staging directory beside
// the query (".name.run"), unregistered, so that a process killed part-way leaves no result under
// the query's name; PublishResult puts it in place.
void deleteoldtables(frame::Program& p);

// The run's commands are all done: the result is renamed into the query's directory and
// registered, still open under its alias (see deleteoldtables). The generators call it before
// the browse and the outputs; a run stopped before leaves nothing (killquery drops the hold).
void PublishResult(frame::Program& p);

// Escape for the commands of a generator call: armed, glkill is cleared and the key sets it; the
// engine's interrupt callback lets the screen handle its events and stops a command once glkill is
// set. The status window is placed for the run and shows I00039. Disarmed, Escape does nothing and
// the status window opens centred again.
void StartCommands(frame::Program& p);
void EndCommands(frame::Program& p);

// Fills the program's hooks of this subsystem (the dialogs' Submit), whose runs hand their results
// to `outputs`, kept for as long as the hook. Throws std::logic_error when no outputs are given:
// a run without them would silently show and write nothing.
void Install(frame::Program& p, std::shared_ptr<RunOutputs> outputs);

}  // namespace velk::generation
