#pragma once
// The commands that change one table. Each takes the scanner at the command's first word.
//
// CREATE TABLE name [FREE] (col type [NULL | NOT NULL] [DEFAULT expr], ...): types C(w), N(w),
//   N(w,d), L, D, M, I; columns take no nulls unless NULL is written. The table is registered in
//   the current database unless FREE is written or none is current, and stays open, current,
//   under its base name. A default is evaluated once, when the table is created, and kept as the
//   literal of its value, so every blank row appended later takes that value.
// REPLACE f WITH e [, f2 WITH e2 ...] [ALL | FOR cond]: on the current work area; without a scope
//   the current record only (none at end of file); with one, every visible record in record
//   order, the pointer moving to each so that relations position their children first.
// APPEND FROM file: the file's records not marked deleted, added to the current work area, fields
//   matched by name; fields the file lacks take their default or a blank.

#include <memory>

#include "engine/command/command.h"
#include "engine/command/scanner.h"
#include "engine/error.h"

namespace velk::engine::command {

// Runs `run`; the errors of the expression layer, which carry their offset in `text` but not yet
// the words that say it, are given them.
template <typename F>
auto Positioned(std::string_view text, F run) {
  try {
    return run();
  } catch (const Error& e) {
    const std::string message = e.what();
    if (e.position() >= 0 && message.find("(position ") == std::string::npos) {
      throw Error(e.code(), message + AtPosition(text, static_cast<size_t>(e.position())),
                  e.position());
    }
    throw;
  }
}

Result CreateTable(Session& session, Scanner& s);
Result Replace(Session& session, Scanner& s, const Options& options);
Result AppendFrom(Session& session, Scanner& s);

}  // namespace velk::engine::command
