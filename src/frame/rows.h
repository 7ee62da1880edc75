#pragma once
// Reading the catalogue's rows: a field of the current record as a plain value, and a whole table
// into plain structs. Every reader of a catalogue table goes through these, so that a missing or
// null value reads the same everywhere (empty text, false, 0).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/session/session.h"

namespace velk::frame {

// A text without trailing blanks; empty for a value that is no text (null, end of file).
std::string TextOf(const engine::Value& v);
// True only for a logical true.
bool LogicalOf(const engine::Value& v);
// A number rounded to the nearest whole number; 0 for a value that is no number.
int IntOf(const engine::Value& v);

std::string TextOf(engine::WorkArea& a, std::string_view field);
bool LogicalOf(engine::WorkArea& a, std::string_view field);
int IntOf(engine::WorkArea& a, std::string_view field);

// Every record of the table not marked deleted, in record order and whatever its filter, made a
// plain struct by `read` (called with the table on that record). The record pointer is as it was
// afterwards (at end of file when it was there or on no record).
template <class Read>
auto ReadRows(engine::WorkArea& a, Read read) -> std::vector<decltype(read(a))> {
  std::vector<decltype(read(a))> rows;
  const uint32_t was = a.Eof() || a.Bof() ? 0 : a.Recno();
  for (uint32_t r = 1; r <= a.RecCount(); ++r) {
    a.Go(r);
    if (!a.Deleted()) rows.push_back(read(a));
  }
  if (was != 0 && was <= a.RecCount()) {
    a.Go(was);
  } else {
    a.GoBottom();
    if (!a.Eof()) a.Skip();
  }
  return rows;
}

}  // namespace velk::frame
