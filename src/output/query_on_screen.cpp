/*
 * Fills the writers' query from the program's globals.
 */
#include "frame/program.h"
#include "output/writers.h"

namespace velk::output {

OutputQuery QueryOnScreen(const frame::Program& p) {
  const frame::Globals& g = p.g;
  OutputQuery q;
  q.result = g.gcfnamewithoutpath;
  q.queryname = g.gcfnamewithoutpath;
  // Cuts by length: "C:\q\ab" with name "ab" leaves "C:\q\"; a longer name leaves an empty
  // directory.
  q.querydir = g.gcquerytbl.substr(
      0, g.gcquerytbl.size() - std::min(g.gcquerytbl.size(), g.gcfnamewithoutpath.size()));
  q.language = g.gclanguage;
  return q;
}

}  // namespace velk::output
