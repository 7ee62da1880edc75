#pragma once
// The composition root: the one place that joins the subsystems to a Program, in their dependency
// order (frame, definition, queryfiles, generation, output). The program, the headless runner and
// the wiring tests all assemble through it; no other code calls the Installs in sequence.
//
// The logic of each subsystem is installed here; what a subsystem needs on the side that shows the
// program (the Qt forms, or a headless shell) comes from a Front, whose steps run right after the
// logic Install of their subsystem.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "definition/query_screens.h"
#include "frame/program_fwd.h"

namespace velk::assembly {

class Front {
 public:
  virtual ~Front() = default;
  // After frame::Install, before the window set's Load (Load builds the menu through build_menu).
  virtual void Frame(frame::Program& p) = 0;
  // After each subsystem's logic Install; the window set is loaded by then.
  virtual void Definition(definition::QueryScreens& q) { (void)q; }
  virtual void Generation(frame::Program& p) { (void)p; }
  virtual void Output(frame::Program& p) { (void)p; }
};

enum class Assembled {
  kReady,      // every subsystem is wired and the window set's Init has run
  kNotLoaded,  // the window set's Load failed and has said why; release it and end
};

// Called after each subsystem's Installs with its name ("frame", "definition", "queryfiles",
// "generation", "output"), for the wiring tests.
using AfterStep = std::function<void(std::string_view subsystem)>;

// Installs every subsystem on q.p with `front`, runs the window set's Load after the frame and,
// once every hook is provided, its Init. Throws std::logic_error naming every hook left empty
// (MissingHooks): a wiring fault is an error at start, never a command that silently does nothing.
// REQUIRES: startup(q.p) opened the window set.
Assembled AssembleLogic(definition::QueryScreens& q, Front& front,
                        const AfterStep& after_step = {});

// The Services hooks that are empty, by name. The destroy_forms list is not among them: a program
// without forms has nothing to destroy.
std::vector<std::string> MissingHooks(const frame::Program& p);

}  // namespace velk::assembly
