#pragma once
// Runs one cross-sectional year's commands over the session: the tables each group needs opened
// under their own names, the listed commands handed to the command protocol, the index tags, the
// not-applicable codes and the main job's identifiers put in place between them.

#include <filesystem>

#include "engine/session/session.h"
#include "generation/cross_section_commands.h"

namespace velk::generation {

// The command protocol as the generator sees it.
class CommandProtocol {
 public:
  virtual ~CommandProtocol() = default;
  // Lists, counts and runs one command; false when the run is to stop (the command may not have
  // run). The work area current before the call is the one APPEND adds to.
  virtual bool Run(const Command& command) = 0;
  // Whether the run is to stop; asked once a group's tables are open.
  virtual bool Stopped() = 0;
  // Called before a survey table is opened (the error handler reports a locked table by path).
  virtual void Opening(const std::filesystem::path& path) { (void)path; }
  // Called once no survey table is being opened any more.
  virtual void Opened() {}
};

enum class YearOutcome { kDone, kStopped };

// Runs the call's phases up to and including the APPEND of a later year. `result_alias` is the
// result table's alias (the query's name), open on a later call. On kDone the result (first call)
// or the appended table (later call) is open and current, and the group and joined tables are
// open; on kStopped what was opened stays open for the clean-up. Engine errors (a locked table,
// a command the engine refuses) propagate.
YearOutcome RunYearCommands(engine::Session& s, const YearCommands& y, CommandProtocol& protocol,
                            const std::string& result_alias, const std::filesystem::path& tempdir);

// Closes the call's temporary tables and deletes their files (table and index) from the
// temporary directory.
void RemoveTemporaryTables(engine::Session& s, const YearCommands& y,
                           const std::filesystem::path& tempdir);

}  // namespace velk::generation
