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
  const Value& EvalCall(BNode& n);  // functions.cpp: through the function's row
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
// The arguments checked against the function's signature (and, for kComparesArgs, against each
// other), then the type its row gives.
FieldType CallType(const Program& p, const BNode& n);

// The building blocks of the typing rules, shared by the operators and the function rows.
inline constexpr int kMaxNumericWidth = 20;
// Widths computed from constant arguments are held within this, so that their arithmetic cannot
// overflow.
inline constexpr int64_t kMaxTypedLength = 1 << 24;
// A numeric type as digits before the point (a minus sign counts as one) and decimals.
struct Shape {
  int ints = 0;
  int decs = 0;
};
Shape ShapeOf(const FieldType& t);
FieldType Numeric(Shape s, bool nullable);
inline FieldType Logical(bool nullable) { return FieldType{'L', 1, 0, nullable}; }
FieldType Text(int width, bool nullable);
inline FieldType Unknown() { return FieldType{'U', 0, 0, true}; }
// The type both branches of IIF or NVL fit: texts of the wider width, numbers of the wider shape.
FieldType Merge(const FieldType& a, const FieldType& b);
// The value of a constant whole-number argument, held within +-kMaxTypedLength.
bool ConstInt(const BNode& n, int64_t& out);

// A call being typed, as its row's type rule sees it.
struct CallTyping {
  const Program& p;
  const BNode& n;
  bool nullable;  // some argument can be null

  const BNode& arg(uint32_t k) const { return p.ArgNode(n, k); }
  const FieldType& arg_type(uint32_t k) const { return arg(k).type; }
};

// A call being evaluated, as its row's evaluation sees it. The result goes into the node's slot,
// whose text buffer is reused between evaluations.
struct Call {
  Program& p;
  BNode& n;
  // The first three arguments, evaluated, for the functions without kSeesNulls.
  const Value* args[3] = {nullptr, nullptr, nullptr};

  uint32_t count() const { return n.count; }
  const Value& arg(uint32_t k) const { return *args[k]; }
  // An argument evaluated now, for the functions with kSeesNulls.
  const Value& Eval(uint32_t k) { return p.Arg(n, k); }

  const Value& SetText(std::string_view s);
  // The slot as an empty-or-old text to build the result in.
  std::string& TextResult();
  const Value& SetNumber(Number v);
  const Value& SetInt(int64_t v);
  const Value& SetLogical(bool v);
  const Value& SetDate(Date d);
  // An argument of the kind the function needs; anything else is a bad argument.
  const std::string& NeedText(const Value& v) const;
  const Number& NeedNumber(const Value& v) const;
  Date NeedDate(const Value& v) const;
  // A text result of `length` bytes must fit in a value.
  void CheckLength(int64_t length) const;
  [[noreturn]] void Bad(std::string_view why = {}) const { BadArgument(n, why); }
};

}  // namespace velk::engine::expr::internal
