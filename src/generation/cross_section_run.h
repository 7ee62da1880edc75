#pragma once
// Runs one cross-sectional year's commands over the session: the tables each group needs opened
// under their own names (through the trap, a held table stopping the run), the listed commands
// handed to the command protocol (CommandRun), the index tags, the not-applicable codes and the
// main job's identifiers put in place between them.

#include "frame/program.h"
#include "generation/command_run.h"
#include "generation/cross_section_commands.h"

namespace velk::generation {

// One listed command through the whole protocol (assembled, listed, the stop test, executed with
// `target` current, or a free work area); false when the run is to stop.
bool RunListed(CommandRun& run, const Command& c, std::string_view target = {},
               CommandKind kind = CommandKind::kMakesTable);

// Opens a temporary table of the run, open under `alias` with nothing set on its work area yet
// (a SELECT's new target), again exclusively in the same work area, so that the steps that change
// it record by record write it a block at a time. When it cannot be held exclusively (another
// opener holds it), it is opened shared again. References to the old work area are no longer
// valid.
engine::WorkArea& HoldExclusively(engine::Session& s, const std::string& alias);

// The not-applicable step on the open table `alias`: each null of those columns becomes its code,
// as the REPLACE of NotApplicableReplace would make it, in one pass that writes only the fields
// that were null (REPLACE writes every field it names in every record).
void FillNotApplicable(engine::Session& s, const std::string& alias,
                       const std::vector<NotApplicableColumn>& columns);

enum class YearOutcome { kDone, kStopped };

// Runs the call's phases up to and including the APPEND of a later year. `result_alias` is the
// result table's alias (the query's name), open on a later call. On kDone the result (first call)
// or the appended table (later call) is open and current, and the group and joined tables are
// open; on kStopped glkill is set and what was opened stays open for the clean-up.
YearOutcome RunYearCommands(frame::Program& p, const YearCommands& y, CommandRun& run,
                            const std::string& result_alias, const CommandInputs& in);

// The group marks of the call in tblvarbi: nsqlno is the number (from 1) of the group that takes a
// chosen variable, 0 on every other row. tblvarbi's filter, order and record are as before.
void WriteGroupMarks(frame::Program& p, const CrossSectionQuery& q);

// Closes the call's temporary tables and deletes their files (table and index) from the
// temporary directory.
void RemoveTemporaryTables(frame::Program& p, const YearCommands& y, const CommandInputs& in);
// The same for the named tables of the temporary directory `tempdir`.
void RemoveTemporaryTables(frame::Program& p, const std::vector<std::string>& tables,
                           const std::string& tempdir);

}  // namespace velk::generation
