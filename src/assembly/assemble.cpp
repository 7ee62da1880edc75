#include "assembly/assemble.h"

#include <stdexcept>

#include "definition/install.h"
#include "frame/install.h"
#include "frame/window_set.h"
#include "generation/run_control.h"
#include "output/install.h"
#include "queryfiles/install.h"

namespace velk::assembly {

std::vector<std::string> MissingHooks(const frame::Program& p) {
  std::vector<std::string> missing;
  for (const auto& h : p.services.Hooks()) {
    if (!h.set && h.name != "destroy_forms") missing.emplace_back(h.name);
  }
  return missing;
}

Assembled AssembleLogic(definition::QueryScreens& q, Front& front, const AfterStep& after_step) {
  frame::Program& p = q.p;
  auto done = [&](std::string_view subsystem) {
    if (after_step) after_step(subsystem);
  };
  frame::Install(p);
  front.Frame(p);
  done("frame");
  // A failed Load has been reported (a damaged catalogue file named, with what is wrong with it).
  if (frame::WindowSetLoad(p) != frame::LoadResult::kLoaded) return Assembled::kNotLoaded;
  definition::Install(q);
  front.Definition(q);
  done("definition");
  queryfiles::Install(q);
  done("queryfiles");
  // Generation calls up to the outputs only through the RunOutputs handed to it here.
  generation::Install(p, output::MakeRunOutputs(p));
  front.Generation(p);
  done("generation");
  front.Output(p);
  done("output");

  const std::vector<std::string> missing = MissingHooks(p);
  if (!missing.empty()) {
    std::string names;
    for (const auto& m : missing) names += (names.empty() ? "" : ", ") + m;
    throw std::logic_error("the program is not fully wired: no " + names);
  }
  frame::WindowSetInit(p);
  return Assembled::kReady;
}

}  // namespace velk::assembly
