#pragma once
// The parts of a SELECT that can work on field bytes instead of values: a condition comparing a
// numeric field with a constant, a join key made of fields of one shape on both sides, a result
// column that is a field of the result column's own type, width and decimals. Each is chosen when
// the plan is built and is taken only for bytes in the engine's own form (dbf/own_form.h), where it
// gives what the general evaluation gives; every other row goes the general way. Planning without
// fast paths (command::Options) leaves them all out, so that tests can run both and compare.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/command/join_context.h"
#include "engine/dbf/own_form.h"
#include "engine/expr/ast.h"
#include "engine/expr/expression.h"

namespace velk::engine::command {

// A condition of the plan. `general` is the bound expression; when `fast` is set, the condition
// is `field op constant` on an N or F field and the constant is held times 10^decimals.
struct Condition {
  explicit Condition(expr::Expression e) : general(std::move(e)) {}

  bool Test(JoinContext& ctx) {
    if (fast) {
      const JoinContext::Slot& s = ctx.slot(table);
      int64_t v;
      if (!s.null_side && !(nullable && s.table->IsNull(s.record, field)) &&
          dbf::ReadOwnNumeric(s.record.data() + offset, width, decimals, v)) {
        switch (op) {
          case expr::Op::kLt:
            return v < constant;
          case expr::Op::kLe:
            return v <= constant;
          case expr::Op::kGt:
            return v > constant;
          case expr::Op::kGe:
            return v >= constant;
          case expr::Op::kNe:
            return v != constant;
          default:
            return v == constant;
        }
      }
    }
    return general.Test();
  }

  expr::Expression general;
  bool fast = false;
  bool nullable = false;
  expr::Op op = expr::Op::kEq;
  size_t table = 0;
  int field = 0;
  int offset = 0, width = 0, decimals = 0;
  int64_t constant = 0;
};

// Binds one side of a comparison as the condition itself is bound (the same visible tables).
using Binder = std::function<expr::Expression(const expr::Node&)>;

// The condition `whole`, bound from `node`, with its fast form when it has one and `fast` allows.
Condition MakeCondition(expr::Expression whole, const expr::Node& node, const Binder& bind,
                        JoinContext& ctx, bool fast);

// A field of one of the SELECT's tables.
struct FieldAt {
  size_t table = 0;
  int field = 0;
  const dbf::Field* f = nullptr;
};

// The field a bound expression is, when it is a bare field of a type with an own form.
std::optional<FieldAt> BareField(const expr::Expression& e, JoinContext& ctx);

// A join key whose every part is a C or N field of one type, width and decimals on both sides:
// the key is the parts' bytes end to end.
struct ByteKey {
  std::vector<FieldAt> build, probe;
  size_t width = 0;  // of the whole key
};
std::optional<ByteKey> MakeByteKey(const std::vector<expr::Expression>& build_keys,
                                   const std::vector<expr::Expression>& probe_keys,
                                   JoinContext& ctx);
// The key bytes of the built table's current record. False when a part is null (such a row never
// matches); `own` is set false when a part is not in the engine's own form, and then the key
// cannot be taken from bytes at all.
bool BuildKeyBytes(const ByteKey& k, JoinContext& ctx, std::string& out, bool& own);
// The key bytes of the current combination, in the built side's form. False when a part is null,
// or is a number that no field of the built side's shape holds (no row can match it).
bool ProbeKeyBytes(const ByteKey& k, JoinContext& ctx, std::string& out);

}  // namespace velk::engine::command
