#pragma once
// What a run hands up to the subsystems above generation: its result shown in the browse window
// and each call's rows given to the outputs. Generation declares it; the outputs implement it and
// the composition root hands it to generation::Install, so that generation calls up without
// linking upwards.

#include <string>

namespace velk::generation {

// One call of the output dispatcher by a generator: the weight in force (without the "a" of its
// column), the generator's name, the alias of the table that holds this call's rows, the year and
// whether the call is the first and the last of the run.
struct OutputCall {
  std::string cWeight;
  std::string cWherefrom;
  std::string cQueryresults;
  std::string cCuryear;
  bool lFirstyear = true;
  bool lLastyear = true;
};

class RunOutputs {
 public:
  virtual ~RunOutputs() = default;
  // The results browse window over the run's result (current, at its top); holds the generator
  // until the user closes it.
  virtual void frmbrowse() = 0;
  // The output dispatcher, once per call after its result is made.
  virtual void useroptions(const OutputCall& call) = 0;
};

}  // namespace velk::generation
