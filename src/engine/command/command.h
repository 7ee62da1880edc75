#pragma once
// The interpreter of the command texts the program's generators write, run on the engine's
// session:
//
//   SELECT ... FROM [FORCE] t [INNER | LEFT [OUTER]] JOIN t2 ON ... [WHERE ...] [GROUP BY ...]
//          [ORDER BY ...] [UNION [ALL] SELECT ...] INTO TABLE name [DATABASE db] | INTO CURSOR name
//   CREATE TABLE name [FREE] (col type [NULL | NOT NULL] [DEFAULT expr], ...)
//   REPLACE f WITH expr [, f2 WITH expr2 ...] [ALL | FOR cond]
//   APPEND FROM file
//
// One call runs one command; line breaks inside the text count as blanks. README.md gives the
// rules (names, result columns, joins, errors).
//
// Errors are engine::Error with the engine's error numbers: 10 syntax, 36 unrecognized keyword,
// 12 unknown field or variable, 13 unknown alias, 9 type mismatch, 1 missing file, 3 and 1705 from
// opening, 39 numeric overflow, kInterrupted when the session's interrupt callback asks to stop.
// The message names the token at fault and its position; Error::position() is that offset.
// A SELECT that fails after it began writing its target leaves no target (nor its registration).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/session/session.h"

namespace velk::engine::command {

struct Result {
  // Rows written by SELECT and APPEND FROM, records changed by REPLACE; 0 for CREATE TABLE.
  uint32_t rows = 0;
  // The alias of the work area the command left current: the new table, or the target.
  std::string alias;
};

// How commands run. The fast paths of a SELECT (fields compared, keyed and copied as their bytes)
// give the rows the general evaluation gives; tests run a SELECT both ways and compare the rows.
// A SELECT over large tables builds its joined tables and drives its joins on several threads;
// the rows and every byte written are those of one thread. `threads` 0 takes the machine's cores,
// 1 runs on the calling thread alone; `morsel_rows` (0: the engine's own) is how many records of
// the driving table a thread takes at a time, small in tests so that small tables go the
// parallel way too.
struct Options {
  bool fast_paths = true;
  int threads = 0;
  uint32_t morsel_rows = 0;
};

Result Execute(Session& session, std::string_view text, const Options& options = {});

struct ReplacePlan;
// A REPLACE read once and run many times (a fill of one record after another): Prepare reads the
// text and binds its names against the work areas open now, the current one its target; each Run
// then does what Execute of the same text would do at that moment. Prepare raises what Execute
// raises for a text it cannot read, and Error 10 for a command other than REPLACE. Run raises what
// Execute raises, and Error 13 when a work area the command was bound to has been closed.
class Prepared {
 public:
  Prepared(Prepared&&) noexcept;
  Prepared& operator=(Prepared&&) noexcept;
  ~Prepared();
  Result Run();
  // For every visible record of `rows`, in its order, appends a blank record to the target and
  // runs the REPLACE on it with `rows` on that record: what a loop of AppendBlank and Run over
  // `rows` does, polling the interrupt. `stopped` is asked between records; true ends the loop.
  // A large fill builds its records on several threads. Returns the records appended.
  uint32_t RunForEachRow(WorkArea& rows, const std::function<bool()>& stopped);

 private:
  friend Prepared Prepare(Session& session, std::string_view text, const Options& options);
  Prepared(std::string text, std::unique_ptr<ReplacePlan> plan);
  std::string text_;
  std::unique_ptr<ReplacePlan> plan_;
};
Prepared Prepare(Session& session, std::string_view text, const Options& options = {});

// Runs the SELECT `text` without the fast paths into a table of its own in the system's temporary
// directory, removed again, and gives back RecordBytes of it: what Execute must write for the same
// command. The session keeps only the tables the command opened. Raises what Execute raises. For
// tests of the fast paths.
std::vector<std::string> GeneralRows(Session& session, std::string_view text);
// The types, widths and decimals of a table's fields (one line, first) and its records' bytes.
std::vector<std::string> RecordBytes(dbf::Table& table);

}  // namespace velk::engine::command
