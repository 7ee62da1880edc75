#pragma once
// A SELECT resolved against the session: its tables open, every expression bound to the join
// context of its SELECT, the conditions sorted into where they are applied, the result columns
// typed. select_plan.cpp builds it; select_run.cpp executes it.
//
// Where a condition is applied (join i joins table i to tables 0..i-1):
// - a conjunct of join i's ON that reads table i only is tested while table i's hash table is
//   built, so rows that can never match are not kept;
// - an equality between an expression of table i and one of earlier tables is a part of the hash
//   key;
// - a conjunct that reads earlier tables only is, for an INNER join, a filter on the combination
//   as soon as those tables are bound; for a LEFT join it decides, before the lookup, whether the
//   right side is looked up at all or stays null;
// - any other ON conjunct is tested on each candidate the lookup returns;
// - a WHERE conjunct is tested as soon as every table it reads is bound (after the outer join that
//   binds it, so that it sees that join's nulls); one that reads only the table of an INNER join
//   is tested while that table is built.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/command/byte_paths.h"
#include "engine/command/command.h"
#include "engine/command/join_context.h"
#include "engine/command/key_index.h"
#include "engine/command/select_syntax.h"
#include "engine/dbf/table.h"
#include "engine/expr/expression.h"
#include "engine/session/session.h"

namespace velk::engine::command {

// The stored part of a joined table's row: the bytes of the fields the command reads, copied back
// to their offsets in a record buffer when the row takes part in a combination.
struct Segment {
  uint32_t offset = 0;  // in the record
  uint32_t length = 0;
  uint32_t start = 0;  // in the stored row
};

struct Level {
  bool left = false;
  std::vector<Condition> build_filters;
  std::vector<expr::Expression> build_keys;
  std::vector<expr::Expression> probe_keys;
  // The key as field bytes, when every part allows it; dropped when the built table holds a
  // number in another form.
  std::optional<ByteKey> byte_key;
  std::vector<Condition> pre;
  std::vector<Condition> residual;
  std::vector<Condition> after;
  // The built side.
  std::vector<Segment> segments;
  uint32_t row_bytes = 0;
  std::vector<char> store;
  std::vector<uint32_t> next;
  KeyIndex index;
  uint32_t hint = kNoEntry;  // the entry the last lookup found
  Chain all;                 // every row, when the join has no equality
  std::string scratch;
};

struct OutColumn {
  std::string name;  // as the command gives it, before any cut to 10 characters
  Aggregate aggregate = Aggregate::kNone;
  std::optional<expr::Expression> value;  // the value, or an aggregate's argument
  expr::FieldType type;
  int pos = 0;
};

struct CorePlan {
  std::unique_ptr<JoinContext> ctx;
  bool fast = true;           // the fast paths of byte_paths.h may be taken
  std::vector<Level> levels;  // levels[0]: the driving table (its `after` only)
  std::vector<OutColumn> columns;
  bool grouped = false;  // GROUP BY or an aggregate column
  std::vector<expr::Expression> group_keys;
  std::vector<expr::Expression> hidden_keys;  // ORDER BY expressions that are no output column
  bool distinct = false;                      // this member's own rows are deduplicated
  // Every field the member reads decodes without its table's help (no memo), and no expression
  // reads a program variable (the program's, read on the calling thread only): its expressions
  // may run on other threads, each thread with a plan of its own.
  bool pure_reads = true;
};

struct OrderKey {
  int column = -1;  // output column, or -1 for hidden_keys[hidden]
  int hidden = -1;
  bool descending = false;
};

struct SelectPlan {
  std::vector<CorePlan> cores;
  // Members [0, union_prefix) are deduplicated together: UNION without ALL applies to everything
  // before it (the members combine from the left), so it reaches up to the last plain UNION.
  size_t union_prefix = 0;
  std::vector<OrderKey> order;
  std::vector<dbf::FieldSpec> specs;  // the result table's fields
  fs::Path target;
  container::Database* database = nullptr;
  bool cursor = false;
  std::string cursor_alias;
  // Threads and records a task (Options); how to plan the same SELECT again for another thread
  // (empty: the SELECT runs on the calling thread).
  int threads = 1;
  uint32_t morsel_rows = 0;
  std::function<SelectPlan()> replan;
};

// Resolves `spec` (text is the command, for messages). Opens tables named by file that are not open
// yet; raises the command's errors before anything is written.
SelectPlan PlanSelect(Session& session, std::string_view text, SelectSpec& spec,
                      const Options& options = {});

}  // namespace velk::engine::command
