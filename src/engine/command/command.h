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
// Errors are engine::Error with the platform's numbers: 10 syntax, 36 unrecognized keyword,
// 12 unknown field or variable, 13 unknown alias, 9 type mismatch, 1 missing file, 3 and 1705 from
// opening, 39 numeric overflow, kInterrupted when the session's interrupt callback asks to stop.
// The message names the token at fault and its position; Error::position() is that offset.
// A SELECT that fails after it began writing its target leaves no target (nor its registration).

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/session/session.h"

namespace velk::engine::command {

struct Result {
  // Rows written by SELECT and APPEND FROM, records changed by REPLACE; 0 for CREATE TABLE.
  uint32_t rows = 0;
  // The alias of the work area the command left current: the new table, or the target.
  std::string alias;
};

Result Execute(Session& session, std::string_view text);

}  // namespace velk::engine::command
