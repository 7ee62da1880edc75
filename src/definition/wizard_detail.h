#pragma once
// What the wizard's two pages share inside the library.

#include <string>
#include <string_view>
#include <vector>

#include "definition/wizard.h"

namespace velk::definition::detail {

void Draw(Wizard& w);
// The chosen variables of tblvarbi in stored order, whatever its filter.
std::vector<std::string> ChosenVariables(frame::Program& p);
std::vector<std::string> ReadChosen(engine::WorkArea& vars);
// The chosen valid years, newest first.
std::vector<std::string> ChosenYears(frame::Program& p);
// Whether the source table of a variable exists once per year (tbltable.islong).
bool YearDependent(frame::Program& p, std::string_view r_entity);
// The AND word (1) or the OR word (2) in the language in force.
std::string JoinWord(frame::Program& p, int value);
// The restriction page's buttons as the live rows of tblwhere set them at opening.
void OpeningButtons(Wizard& w);
// The long name of a variable as a page's long-name box shows it: the French field when the box's
// binding (`binding_path`, a logical path) names a field of the French pair (v_longf), else the
// English one.
std::string BoundLongName(const Wizard& w, std::string_view binding_path, const VariableInfo& v);

}  // namespace velk::definition::detail
