#pragma once
// Execution of a planned SELECT (select_run.cpp).

#include "engine/command/command.h"
#include "engine/command/select_plan.h"
#include "engine/session/session.h"

namespace velk::engine::command {

// Runs `plan` (from PlanSelect on the same session): reads its tables, writes the target beside
// its final name and renames it into place once complete, then opens it in a work area under its
// base name (or the cursor's name) and makes that current. On an error or an interrupt the target
// is as it was before the command: the old table, or none.
Result RunSelect(Session& session, SelectPlan& plan);

}  // namespace velk::engine::command
