#pragma once
// Inside of a bound expression: the tree flattened into a vector of nodes, children before their
// parents, each with its static type and a slot that holds its constant or its last result (so
// that evaluation reuses text buffers instead of allocating). Shared by the binder, the operators,
// the functions and the typing rules; nothing outside this folder includes it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/expr/ast.h"
#include "engine/expr/context.h"
#include "engine/value/value.h"

namespace velk::engine::expr::internal {

enum class BKind : uint8_t { kConst, kField, kVariable, kUnary, kBinary, kAnd, kOr, kCall };

struct BNode {
  BKind kind = BKind::kConst;
  Op op = Op::kNone;
  Fn fn = Fn::kNone;
  // The static type holds at every evaluation. False for the null literal and for variables,
  // whose type is that of their value at bind time and may change; operand checks at bind time
  // are made only between firm operands.
  bool firm = true;
  bool area_fixed = false;  // work-area functions: `area` was resolved at bind time
  int position = 0;
  uint32_t first = 0;  // children: kids[first, first + count)
  uint32_t count = 0;
  FieldHandle field = 0;
  AreaHandle area = 0;
  std::string name;  // variable name, or the function name as written, for messages
  FieldType type;
  Value slot;
};

struct Program {
  Context* ctx = nullptr;
  std::vector<BNode> nodes;
  std::vector<uint32_t> kids;
  std::vector<FieldHandle> fields;
  uint32_t root = 0;
  bool exact = false;       // the session's mode, read at the start of each evaluation
  bool reads_mode = false;  // some node compares texts
  bool constant = true;

  const Value& Eval(uint32_t i);
  const Value& Arg(const BNode& n, uint32_t k) { return Eval(kids[n.first + k]); }
  const BNode& ArgNode(const BNode& n, uint32_t k) const { return nodes[kids[n.first + k]]; }

  const Value& EvalUnary(BNode& n);
  const Value& EvalBinary(BNode& n);
  const Value& EvalCall(BNode& n);  // eval_functions.cpp
};

// The result of every operation that yields null.
extern const Value kNullValue;

[[noreturn]] void TypeMismatch(int position);
[[noreturn]] void BadArgument(const BNode& call, std::string_view why = {});
// A number result that is no longer finite.
void CheckFinite(const Number& n, int position);

// The quotient, exact when it has at most kMaxScale decimals and fits; otherwise a double, as the
// quotient of a non-terminating division is in any case an approximation. REQUIRES: b is not 0.
Number DivideNumbers(const Number& a, const Number& b);
// The remainder with the sign of the divisor: MOD(-7, 3) is 2, MOD(7, -3) is -2. REQUIRES: b is
// not 0.
Number ModNumbers(const Number& a, const Number& b);

// Typing rules (typing.cpp). They raise the errors of bind-time checks.
FieldType TypeOfValue(const Value& v);
FieldType UnaryType(const Program& p, const BNode& n);
FieldType BinaryType(const Program& p, const BNode& n);
FieldType CallType(const Program& p, const BNode& n);

}  // namespace velk::engine::expr::internal
