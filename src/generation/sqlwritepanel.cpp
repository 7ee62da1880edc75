#include "generation/sqlwritepanel.h"

#include "generation/long_generator.h"

namespace velk::generation {

void sqlwritepanel(frame::Program& p, const GeneratorCall& /*call*/, RunState& state) {
  RunLongitudinal(p, state, LongSpan::kPanel);
}

}  // namespace velk::generation
