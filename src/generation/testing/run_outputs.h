#pragma once
// Outputs for tests of the generators: each call recorded through the function a test sets, or
// nothing done when it sets none.

#include <functional>

#include "generation/run_outputs.h"

namespace velk::generation::testing {

struct ScriptedOutputs final : RunOutputs {
  std::function<void()> on_browse{};
  std::function<void(const OutputCall&)> on_outputs{};
  void frmbrowse() override {
    if (on_browse) on_browse();
  }
  void useroptions(const OutputCall& call) override {
    if (on_outputs) on_outputs(call);
  }
};

// Outputs that do nothing, for a test that looks only at the run itself.
inline RunOutputs& QuietOutputs() {
  static ScriptedOutputs quiet;
  return quiet;
}

}  // namespace velk::generation::testing
