// Static types of expressions (README.md: typing rules), and the operand and argument checks made
// at bind time.

#include <algorithm>

#include "engine/error.h"
#include "engine/expr/program.h"
#include "engine/value/type_class.h"

namespace velk::engine::expr::internal {
namespace {

using Cls = TypeClass;

// Text concatenation sums the widths; a memo on either side gives a memo.
FieldType Concatenation(const FieldType& a, const FieldType& b, bool nullable) {
  if (a.type == 'M' || b.type == 'M') return FieldType{'M', 4, 0, nullable};
  return Text(a.width + b.width, nullable);
}

bool IsConst(const BNode& n) { return n.kind == BKind::kConst && !n.slot.is_null(); }

// Operand classes after bind-time checks. `known` is false when a non-firm operand leaves the
// combination open; the caller then types what it can.
struct Operands {
  FieldType a, b;
  Cls ca, cb;
  bool checkable;
};

Operands OperandsOf(const Program& p, const BNode& n) {
  const BNode& x = p.ArgNode(n, 0);
  const BNode& y = p.ArgNode(n, 1);
  Operands o{x.type, y.type, ClassOf(x.type.type), ClassOf(y.type.type), x.firm && y.firm};
  if (o.ca == Cls::kUnknown) o.ca = o.cb;
  if (o.cb == Cls::kUnknown) o.cb = o.ca;
  o.checkable = o.checkable && o.ca != Cls::kUnknown;
  return o;
}

// Whether an argument of class `have` fits the signature letter `want`.
bool FitsLetter(char want, Cls have) {
  switch (want) {
    case 'c':
      return have == Cls::kText;
    case 'n':
      return have == Cls::kNumber;
    case 'd':
      return have == Cls::kDate || have == Cls::kDateTime;
    case 'l':
      return have == Cls::kLogical;
    case 'p':
      return have == Cls::kText || have == Cls::kNumber || have == Cls::kDate ||
             have == Cls::kDateTime;
    default:
      return true;
  }
}

}  // namespace

Shape ShapeOf(const FieldType& t) {
  switch (t.type) {
    case 'I':
      return {11, 0};
    case 'Y':
      return {15, 4};
    case 'B':
      return {kMaxNumericWidth - t.decimals - (t.decimals > 0 ? 1 : 0), t.decimals};
    case 'U':
      return {0, 0};
    default:
      return {std::max(1, t.width - t.decimals - (t.decimals > 0 ? 1 : 0)), t.decimals};
  }
}

FieldType Numeric(Shape s, bool nullable) {
  const int decs = std::clamp(s.decs, 0, Number::kMaxScale);
  int width = std::max(1, s.ints) + decs + (decs > 0 ? 1 : 0);
  width = std::min(width, kMaxNumericWidth);
  return FieldType{'N', width, decs, nullable};
}

FieldType Text(int width, bool nullable) { return FieldType{'C', std::max(0, width), 0, nullable}; }

FieldType Merge(const FieldType& a, const FieldType& b) {
  if (a.type == 'U') return FieldType{b.type, b.width, b.decimals, true};
  if (b.type == 'U') return FieldType{a.type, a.width, a.decimals, true};
  const bool nullable = a.nullable || b.nullable;
  const Cls ca = ClassOf(a.type), cb = ClassOf(b.type);
  if (ca != cb) return FieldType{a.type, a.width, a.decimals, nullable};
  if (ca == Cls::kText) {
    if (a.type == 'M' || b.type == 'M') return FieldType{'M', 4, 0, nullable};
    return Text(std::max(a.width, b.width), nullable);
  }
  if (ca == Cls::kNumber) {
    if (a == b) return a;
    const Shape x = ShapeOf(a), y = ShapeOf(b);
    return Numeric({std::max(x.ints, y.ints), std::max(x.decs, y.decs)}, nullable);
  }
  return FieldType{a.type, a.width, a.decimals, nullable};
}

bool ConstInt(const BNode& n, int64_t& out) {
  if (!IsConst(n) || !n.slot.is_number()) return false;
  Number t = n.slot.number().Trunc();
  out = t.exact() ? t.coefficient() : (t.IsNegative() ? -kMaxTypedLength : kMaxTypedLength);
  out = std::clamp(out, -kMaxTypedLength, kMaxTypedLength);
  return true;
}

FieldType TypeOfValue(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null:
      return FieldType{'U', 0, 0, true};
    case Value::Kind::Text:
      return Text(static_cast<int>(v.text().size()), false);
    case Value::Kind::Number: {
      const int decs = std::min(v.number().scale(), Number::kMaxScale);
      std::string digits = v.number().Format(decs);
      return FieldType{'N', std::min(static_cast<int>(digits.size()), kMaxNumericWidth), decs,
                       false};
    }
    case Value::Kind::Logical:
      return Logical(false);
    case Value::Kind::Date:
      return FieldType{'D', 8, 0, false};
    case Value::Kind::DateTime:
      return FieldType{'T', 8, 0, false};
  }
  return FieldType{};
}

FieldType UnaryType(const Program& p, const BNode& n) {
  const BNode& x = p.ArgNode(n, 0);
  const Cls c = ClassOf(x.type.type);
  const bool check = x.firm && c != Cls::kUnknown;
  if (n.op == Op::kNot) {
    if (check && c != Cls::kLogical) TypeMismatch(n.position);
    return Logical(x.type.nullable);
  }
  if (c == Cls::kUnknown) return FieldType{'U', 0, 0, true};
  if (c != Cls::kNumber) {
    if (check) TypeMismatch(n.position);
    return FieldType{'U', 0, 0, true};
  }
  // A field's width has room for a sign already; a literal's has not.
  if (n.op == Op::kNeg && x.kind == BKind::kConst) {
    Shape s = ShapeOf(x.type);
    s.ints += 1;
    return Numeric(s, x.type.nullable);
  }
  if (x.type.type == 'N') return x.type;
  return Numeric(ShapeOf(x.type), x.type.nullable);
}

FieldType BinaryType(const Program& p, const BNode& n) {
  const Operands o = OperandsOf(p, n);
  const bool nullable = o.a.nullable || o.b.nullable;
  const FieldType unknown{'U', 0, 0, true};
  auto mismatch = [&]() -> FieldType {
    if (o.checkable) TypeMismatch(n.position);
    return unknown;
  };
  if (o.ca == Cls::kUnknown) {
    // Both sides null literals or null variables.
    if (n.op == Op::kAnd || n.op == Op::kOr || IsComparison(n.op)) return Logical(true);
    return unknown;
  }
  const Shape x = ShapeOf(o.a), y = ShapeOf(o.b);
  const bool numbers = o.ca == Cls::kNumber && o.cb == Cls::kNumber;
  const bool texts = o.ca == Cls::kText && o.cb == Cls::kText;
  switch (n.op) {
    case Op::kAdd:
    case Op::kSub:
      if (numbers) {
        return Numeric({std::max(x.ints, y.ints) + 1, std::max(x.decs, y.decs)}, nullable);
      }
      if (texts) return Concatenation(o.a, o.b, nullable);
      if (o.ca == Cls::kDate && o.cb == Cls::kNumber) return FieldType{'D', 8, 0, nullable};
      if (o.ca == Cls::kDateTime && o.cb == Cls::kNumber) return FieldType{'T', 8, 0, nullable};
      if (n.op == Op::kAdd && o.ca == Cls::kNumber && o.cb == Cls::kDate) {
        return FieldType{'D', 8, 0, nullable};
      }
      if (n.op == Op::kAdd && o.ca == Cls::kNumber && o.cb == Cls::kDateTime) {
        return FieldType{'T', 8, 0, nullable};
      }
      if (n.op == Op::kSub && o.ca == Cls::kDate && o.cb == Cls::kDate) {
        return Numeric({10, 0}, nullable);
      }
      if (n.op == Op::kSub && o.ca == Cls::kDateTime && o.cb == Cls::kDateTime) {
        return Numeric({16, 3}, nullable);
      }
      return mismatch();
    case Op::kMul:
      if (!numbers) return mismatch();
      return Numeric({x.ints + y.ints, x.decs + y.decs}, nullable);
    case Op::kDiv:
      if (!numbers) return mismatch();
      return Numeric({x.ints + y.decs, std::max({2, x.decs, y.decs})}, nullable);
    case Op::kMod:
      if (!numbers) return mismatch();
      return Numeric({y.ints, std::max(x.decs, y.decs)}, nullable);
    case Op::kPow:
      if (!numbers) return mismatch();
      return Numeric({kMaxNumericWidth, std::max(2, x.decs)}, nullable);
    case Op::kContains:
      if (!texts) return mismatch();
      return Logical(nullable);
    case Op::kAnd:
    case Op::kOr:
      if (o.ca != Cls::kLogical || o.cb != Cls::kLogical) return mismatch();
      return Logical(nullable);
    default: {
      // Comparisons: same class on both sides; a date compares with a date-time.
      const bool dates = (o.ca == Cls::kDate || o.ca == Cls::kDateTime) &&
                         (o.cb == Cls::kDate || o.cb == Cls::kDateTime);
      if (o.ca != o.cb && !dates) mismatch();
      return Logical(nullable);
    }
  }
}

FieldType CallType(const Program& p, const BNode& n) {
  const FunctionInfo& info = InfoOf(n.fn);
  bool nullable = false;
  // Argument classes against the signature, where the argument's type is firm.
  for (uint32_t k = 0; k < n.count; ++k) {
    const BNode& a = p.ArgNode(n, k);
    nullable = nullable || a.type.nullable;
    const size_t at = std::min<size_t>(k, info.signature.size() - 1);
    const Cls c = ClassOf(a.type.type);
    if (!a.firm || c == Cls::kUnknown) continue;
    if (!FitsLetter(info.signature[at], c)) BadArgument(n);
  }
  // Functions over several values of one kind.
  if (info.has(kComparesArgs)) {
    Cls first = Cls::kUnknown;
    for (uint32_t k = 0; k < n.count; ++k) {
      const BNode& a = p.ArgNode(n, k);
      const Cls c = ClassOf(a.type.type);
      if (!a.firm || c == Cls::kUnknown) continue;
      const bool date_like = c == Cls::kDate || c == Cls::kDateTime;
      const bool first_date_like = first == Cls::kDate || first == Cls::kDateTime;
      if (first != Cls::kUnknown && c != first && !(date_like && first_date_like)) {
        BadArgument(n);
      }
      if (first == Cls::kUnknown) first = c;
    }
  }
  return info.type(CallTyping{p, n, nullable});
}

}  // namespace velk::engine::expr::internal

namespace velk::engine::expr {

FieldType MergeTypes(const FieldType& a, const FieldType& b) { return internal::Merge(a, b); }

}  // namespace velk::engine::expr
