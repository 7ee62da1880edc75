#pragma once
// A REPLACE as table_commands.cpp reads and binds it, and its runs on several threads
// (replace_threads.cpp).

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/dbf/table.h"
#include "engine/expr/expression.h"
#include "engine/session/session.h"

namespace velk::engine::command {

// An expression of the command, compiled where bare names resolve in `area`. Errors carry
// offsets of the whole command.
struct Compiled {
  expr::Expression expr;
  int pos;
};

// A REPLACE read and bound once. An assignment whose expression is a field alone, of another work
// area and of the target field's type, width and decimals, copies the field's bytes when they are
// in the engine's own form; any other value goes through its evaluation.
struct ReplacePlan {
  enum class Scope { kCurrent, kAll, kFor };
  struct Assignment {
    int field;
    Compiled value;
    WorkArea* from = nullptr;  // the byte copy's work area, else nullptr
    int from_number = 0;
    uint64_t from_serial = 0;
    int from_field = -1;
    dbf::Field shape{};  // of the copied field as it was bound
  };
  Session* session = nullptr;
  WorkArea* area = nullptr;
  int area_number = 0;
  uint64_t area_serial = 0;
  Scope scope = Scope::kCurrent;
  std::vector<Assignment> assignments;
  std::optional<Compiled> cond;
  // For each assignment, the field its byte copy reads as the table holds it at this run, else
  // nullptr (kept for the next run of a prepared REPLACE).
  std::vector<const dbf::Field*> copied;
  int threads = 1;
  uint32_t morsel_rows = 0;
};

// REPLACE ALL (no FOR) on threads, when every assignment copies the bytes of a field of one work
// area that the target follows by a relation of bytes (WorkArea::ByteRelation), the target is held
// exclusively, has no filter, no tag, and enough records: workers read the target's records,
// find each one's child record and build the new bytes; this thread writes them in record order.
// A record whose new bytes the workers cannot tell (no child record, a null or a number not in
// the engine's own form) is done by `one(recno)`, which goes to that record and assigns it as the
// command on one thread does, at its place in the order. Gives the count of records assigned, or
// nothing when the command cannot go this way (nothing done then).
std::optional<uint32_t> ReplaceAllOnThreads(ReplacePlan& plan,
                                            const std::function<void(uint32_t)>& one);

// A fill of a record a row: for every visible record of `rows`, in record order, a blank record
// is appended to the target and the REPLACE (no scope: the current record) is run on it with
// `rows` on its row. On threads when every assignment copies the bytes of a field of `rows`,
// `rows` has no order, filter or relations and enough records, and the target's blank record
// holds constant defaults and it has no tag; `one(recno)` does a row the workers cannot build, as
// on one thread. `stopped` is asked between rows. Gives the records appended, or nothing when the
// fill cannot go this way (nothing done then).
std::optional<uint32_t> FillRowsOnThreads(ReplacePlan& plan, WorkArea& rows,
                                          const std::function<void(uint32_t)>& one,
                                          const std::function<bool()>& stopped);

}  // namespace velk::engine::command
