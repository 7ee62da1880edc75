#pragma once
// Table-state guards. TableState and KeepCurrentArea are scope guards for the program's own
// routines. The named guards below them are the window set's: an operation notes the state of the
// current table (the session's current work area) under variable names of its caller's choosing and
// puts it back at the end, so that the caller and the screens showing grids find their table,
// filter and record again. Saved states live in Globals::named and can be restored from another
// event handler under the same names; each call site uses its own names, so guards nest.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/session/session.h"
#include "frame/program_fwd.h"

namespace velk::frame {

// Saves the current work area's number, its record number (0 at end or beginning of file, and for
// an empty table or an empty work area) and its filter text (empty for none) in the three named
// variables, replacing any of those names.
void recordcurrentdbf(Program& p, std::string_view area_var, std::string_view recno_var,
                      std::string_view filter_var);
// Selects the saved work area; sets the saved filter again when it is not empty (an empty saved
// filter leaves whatever filter the table has now); goes to the saved record when it lies between 1
// and the record count; deletes the three variables. `caller` names the routine restoring, for the
// error below.
// REQUIRES a recordcurrentdbf under the same names (else Error 12, naming the variable and the
// caller) and the saved table still open when a saved filter is applied again.
void restorecurrentdbf(Program& p, std::string_view area_var, std::string_view recno_var,
                       std::string_view filter_var, std::string_view caller);

// The work-area guard: keeps only which work area was current. The restore's `caller` as above.
void RECORDWORKAREA(Program& p, std::string_view area_var);
void RESTOREWORKAREA(Program& p, std::string_view area_var, std::string_view caller);

// Selects again, when it goes out of scope, the work area that was current when it was made: the
// "remember the current table ... make it current again" of routines that work on other tables.
class KeepCurrentArea {
 public:
  explicit KeepCurrentArea(engine::Session& s) : s_(s), number_(s.current_number()) {}
  ~KeepCurrentArea() { s_.Select(number_); }
  KeepCurrentArea(const KeepCurrentArea&) = delete;
  KeepCurrentArea& operator=(const KeepCurrentArea&) = delete;

 private:
  engine::Session& s_;
  int number_;
};

// Saves a work area's filter, index order and record and clears its filter (and its order when
// asked); puts all three back when it goes out of scope: the record when it still lies within the
// table, else the end of file. For a routine that walks every record of a table a screen shows.
class TableState {
 public:
  explicit TableState(engine::WorkArea& a, bool clear_order = false);
  ~TableState();
  TableState(const TableState&) = delete;
  TableState& operator=(const TableState&) = delete;

  const std::string& filter() const { return filter_; }
  const std::string& order() const { return order_; }
  // The saved record; 0 for end of file.
  uint32_t recno() const { return recno_; }

 private:
  engine::WorkArea& a_;
  std::string filter_, order_;
  uint32_t recno_;
};

}  // namespace velk::frame
