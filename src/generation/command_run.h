#pragma once
// The protocol every generated command passes through: assembled as text in the 32 command strings
// gl1 to gl32 (the frame's WRITELINE), listed string by string in the listing table X1ASQL, the
// progress shown on the status window, and executed from the joined text by the engine's command
// interpreter. A generator builds each command's pieces (pure functions of the query), then hands
// them to a CommandRun; every step that can end the run says so by returning false, after which the
// generator returns at once and run control cleans up (run_control.h).
//
// The steps of one command: clear the strings, append its pieces, list the last string and test
// for a stop, then count, select the work area and execute.
//
//   CommandRun run(p, year);          // one per generator call: the command count starts at 0
//   run.Begin();                       // clear
//   if (!run.Add(" SELECT ...")) return;   // append, per piece (E00004 on overflow)
//   if (!run.Finish()) return;         // list the last string, test for a stop
//   if (!run.Execute(CommandKind::kMakesTable)) return;   // count, select, execute

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/program_fwd.h"

namespace velk::generation {

// Alias and file name (in the temporary directory, ".dbf") of the listing table.
inline constexpr std::string_view kListing = "X1ASQL";

enum class CommandKind {
  kMakesTable,  // SELECT ... INTO TABLE, APPEND FROM: counted, the count shown with I00052
  kCreate,      // CREATE TABLE of a result or fill table: not counted
  kReplace,     // REPLACE of a fill target: not counted
};

class CommandRun {
 public:
  // `year`: the year of a cross-sectional call, shown in brackets after the count; empty for the
  // longitudinal generators. REQUIRES the listing table open (CreateListing).
  explicit CommandRun(frame::Program& p, std::string year = {});

  // Clear: every command string empty, the string number back to 1.
  void Begin();
  // Append: one piece, which carries its own leading blank where the text needs one. False
  // when the command no longer fits the 32 strings: E00004 has been shown and glkill set; nothing
  // is executed.
  bool Add(std::string piece);
  // Several pieces in order; false as Add.
  bool Add(const std::vector<std::string>& pieces);
  // List and test for a stop: the current string becomes the command's last listing record; false
  // when glkill is set (Escape during the assembly): the command stays listed and is not executed.
  bool Finish();
  // Count, select and execute: the count raised and shown for a command that makes or extends a
  // table, the work area selected (`target` for APPEND and REPLACE, a free one when empty), the
  // joined text executed. False when the generator must end: Escape cut the command short or was
  // pressed while it ran (glkill set), or the command failed (the error reported, glkill set so
  // that the run is cleaned up: later commands would read what this one did not make).
  bool Execute(CommandKind kind, std::string_view target = {});
  // Count, select and execute for a REPLACE run once for each row of the table under `rows` (the
  // latest year's fill), not counted: the joined text is read once; then for each row, from the
  // first, the Escape test, a blank record appended to `target` (it takes the column defaults),
  // the REPLACE run on it with `rows` on that row, and the Escape test. The target's records reach
  // its file a block at a time. False as Execute; the records appended before a stop or a failure
  // stay.
  bool ExecuteForEachRow(std::string_view target, std::string_view rows);

  // The command as the interpreter receives it: gl1 to gl32 joined with nothing between them.
  std::string Text() const;
  int count() const { return count_; }
  int nlno() const { return nlno_; }

 private:
  // Runs `body` (which executes `text`) under the error trap; false as Execute.
  bool Run(const std::string& text, const std::function<void()>& body);

  frame::Program& p_;
  std::string year_;
  int nlno_ = 1;
  int count_ = 0;
};

// A survey data table a generator call reads: its path as the user is told it (the data directory
// and the name, or the data directory, "year", the year, the separator and the name) and the alias
// it is opened under.
struct DataTable {
  std::string path;
  std::string alias;
};
// The path of a data table: `year` empty for a table that exists once.
std::string DataTablePath(const frame::Program& p, std::string_view name, std::string_view year);
// The same under the data directory `datadir` (a program text).
std::string DataTablePath(std::string_view datadir, std::string_view name, std::string_view year);

// Opens the data tables of the commands that follow, shared, each in a free work area under its
// alias, with the error trap armed and gcDataTable naming the table being opened. False when the
// generator must end: a table is held by another user (the handler has shown E00013 with its path
// and turned the trap off) or could not be opened at all (the handler has reported it), or Escape
// was pressed; glkill is then set. gcDataTable is "query table/system table" again afterwards, and
// the current work area is the same.
bool OpenDataTables(frame::Program& p, const std::vector<DataTable>& tables);

// Creates the listing table anew in the temporary directory (a free table with the one field cText
// of 254 characters, by a command executed from its text and not itself listed) and leaves it open
// under its alias. The current work area is the same afterwards.
void CreateListing(frame::Program& p);

// The end of a normal run: the listing table written to the query's .SQL file (gcsqlfile), one
// line per record in record order, each 254 characters wide and ended by CR LF; then the table is
// closed and its file deleted. A file that cannot be written is reported through the error trap
// (the message names it) and leaves no partial file; the run goes on as done, its result kept.
void ExportListing(frame::Program& p);

// Whether every path a run writes into command text can be quoted (QuotedPath): the temporary
// directory, the query's directory, its result table and listing. When one cannot, E00015 names it
// and false is returned; the run must not begin.
bool RunPathsQuotable(frame::Program& p);

}  // namespace velk::generation
