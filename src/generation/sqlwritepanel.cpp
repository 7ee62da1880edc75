/*
 * Runs the longitudinal generator over the panel span; the call's year and flags go unused.
 */
#include "generation/sqlwritepanel.h"

#include "generation/long_generator.h"

namespace velk::generation {

void sqlwritepanel(frame::Program& p, const GeneratorCall& /*call*/, RunState& state,
                   RunOutputs& outputs) {
  RunLongitudinal(p, state, LongSpan::kPanel, outputs);
}

}  // namespace velk::generation
