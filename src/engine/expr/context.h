#pragma once
// What an expression needs from the place that evaluates it. The session implements it over its
// work areas (filters, index keys, relations), the command interpreter over the row of a join, and
// tests over a map.
//
// Binding (expression.h) calls FindField, TypeOf, HasAlias, FindArea and ReadVariable once per
// name; evaluation calls Read for each field, ReadVariable for each program variable (globals
// change value between evaluations, so they are never cached), ExactComparison once per evaluation
// when the expression compares texts, and AreaState for the work-area functions.

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/value/value.h"

namespace velk::engine::expr {

// Chosen by the context; the expression only hands it back.
using FieldHandle = int32_t;
using AreaHandle = int32_t;

// The static type of a field or of an expression: a type letter of the table format (C, N, F, L, D,
// T, M, I, B, Y, ...), the width in bytes, the decimals. 'U' is an expression whose type cannot be
// known before it is evaluated (the null literal, a variable holding null).
struct FieldType {
  char type = 'U';
  int width = 0;
  int decimals = 0;
  bool nullable = false;
  friend bool operator==(const FieldType&, const FieldType&) = default;
};

// What DELETED(), RECNO(), RECCOUNT(), EOF(), BOF() and FOUND() report of a work area.
enum class AreaInfo : uint8_t { kDeleted, kRecNo, kRecCount, kEof, kBof, kFound };

class Context {
 public:
  virtual ~Context() = default;

  // The field `name` of the table open under `alias`, both matched without regard to case. An empty
  // alias is a bare name, found as the context resolves those (a work area: its own table; a join:
  // the one table that has the field, Error kAmbiguousField when two or more have it). nullopt
  // when there is none; the binder then asks HasAlias to tell an unknown alias from an unknown
  // field.
  virtual std::optional<FieldHandle> FindField(std::string_view alias, std::string_view name) = 0;
  virtual bool HasAlias(std::string_view alias) = 0;
  virtual FieldType TypeOf(FieldHandle field) = 0;
  // The field's value in the current row, written into `out` so that its text buffer is reused.
  // Texts of character fields keep their trailing blanks.
  virtual void Read(FieldHandle field, Value& out) = 0;

  // The current value of the program variable `name` (matched without regard to case) into `out`;
  // false when no variable has that name.
  virtual bool ReadVariable(std::string_view name, Value& out) = 0;

  // The session's comparison mode: true for whole-value comparison of texts, false for prefix mode.
  virtual bool ExactComparison() = 0;

  // The work area of `alias` ("" = the current one), for the work-area functions; nullopt when
  // there is none. Called at bind time when the alias is left out or constant (`RECNO()`,
  // `EOF('tblyear')`), at each evaluation when it is computed. A context without work areas keeps
  // these defaults.
  virtual std::optional<AreaHandle> FindArea(std::string_view alias) {
    (void)alias;
    return std::nullopt;
  }
  // kRecNo and kRecCount give a count; the others 0 or 1.
  virtual int64_t AreaState(AreaHandle area, AreaInfo what) {
    (void)area;
    (void)what;
    return 0;
  }
};

}  // namespace velk::engine::expr
