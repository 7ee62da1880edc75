/*
 * Runs the longitudinal generator over the span of years; the call's year and flags go unused.
 */
#include "generation/sqlwritelong.h"

#include "generation/long_generator.h"

namespace velk::generation {

void sqlwritelong(frame::Program& p, const GeneratorCall& /*call*/, RunState& state,
                  RunOutputs& outputs) {
  RunLongitudinal(p, state, LongSpan::kYears, outputs);
}

}  // namespace velk::generation
