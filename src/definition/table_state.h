#pragma once
// A scope guard over one work area: its filter and its record are put back when the guard goes out
// of scope, and the work area that was current is selected again. The rules of the query (column
// count, labour test, default weight) look at whole tables while the screens show filtered lists;
// this guard keeps the lists as the user left them.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/session/session.h"

namespace velk::definition {

class KeepTableState {
 public:
  // REQUIRES a work area open under `alias`.
  KeepTableState(engine::Session& s, std::string_view alias);
  ~KeepTableState();
  KeepTableState(const KeepTableState&) = delete;
  KeepTableState& operator=(const KeepTableState&) = delete;

  // The record noted (0 at end of file).
  uint32_t recno() const { return recno_; }

 private:
  engine::Session& s_;
  int current_;
  std::string alias_;
  std::string filter_;
  uint32_t recno_;
};

// Puts a work area on record `recno`, or at end of file for 0 or a record that no longer exists.
void GoRecord(engine::WorkArea& a, uint32_t recno);

}  // namespace velk::definition
