// Static types of expressions (README.md: typing rules), and the operand and argument checks made
// at bind time.

#include <algorithm>

#include "engine/error.h"
#include "engine/expr/program.h"
#include "engine/value/type_class.h"

namespace velk::engine::expr::internal {
namespace {

constexpr int kMaxNumericWidth = 20;

using Cls = TypeClass;

// A numeric type as digits before the point (a minus sign counts as one) and decimals.
struct Shape {
  int ints = 0;
  int decs = 0;
};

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

FieldType Logical(bool nullable) { return FieldType{'L', 1, 0, nullable}; }
FieldType Text(int width, bool nullable) { return FieldType{'C', std::max(0, width), 0, nullable}; }

// The type both branches of IIF or NVL fit: texts of the wider width, numbers of the wider shape.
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

// Text concatenation sums the widths; a memo on either side gives a memo.
FieldType Concatenation(const FieldType& a, const FieldType& b, bool nullable) {
  if (a.type == 'M' || b.type == 'M') return FieldType{'M', 4, 0, nullable};
  return Text(a.width + b.width, nullable);
}

bool IsConst(const BNode& n) { return n.kind == BKind::kConst && !n.slot.is_null(); }

constexpr int64_t kMaxTypedLength = 1 << 24;

// The value of a constant whole-number argument, held within +-kMaxTypedLength so that width
// arithmetic cannot overflow.
bool ConstInt(const BNode& n, int64_t& out) {
  if (!IsConst(n) || !n.slot.is_number()) return false;
  Number t = n.slot.number().Trunc();
  out = t.exact() ? t.coefficient() : (t.IsNegative() ? -kMaxTypedLength : kMaxTypedLength);
  out = std::clamp(out, -kMaxTypedLength, kMaxTypedLength);
  return true;
}

bool Fits(Cls want, Cls have) { return want == have || have == Cls::kUnknown; }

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

}  // namespace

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
    const char want = info.signature[at];
    const Cls c = ClassOf(a.type.type);
    if (!a.firm || c == Cls::kUnknown) continue;
    bool ok = true;
    switch (want) {
      case 'c':
        ok = c == Cls::kText;
        break;
      case 'n':
        ok = c == Cls::kNumber;
        break;
      case 'd':
        ok = c == Cls::kDate || c == Cls::kDateTime;
        break;
      case 'l':
        ok = c == Cls::kLogical;
        break;
      case 'p':
        ok = c == Cls::kText || c == Cls::kNumber || c == Cls::kDate || c == Cls::kDateTime;
        break;
      default:
        break;
    }
    if (!ok) BadArgument(n);
  }
  auto arg = [&](uint32_t k) -> const BNode& { return p.ArgNode(n, k); };
  auto arg_type = [&](uint32_t k) -> const FieldType& { return arg(k).type; };
  // Functions over several values of one kind.
  if (n.fn == Fn::kBetween || n.fn == Fn::kInList || n.fn == Fn::kMax || n.fn == Fn::kMin) {
    Cls first = Cls::kUnknown;
    for (uint32_t k = 0; k < n.count; ++k) {
      const Cls c = ClassOf(arg_type(k).type);
      if (!arg(k).firm || c == Cls::kUnknown) continue;
      const bool date_like = c == Cls::kDate || c == Cls::kDateTime;
      const bool first_date_like = first == Cls::kDate || first == Cls::kDateTime;
      if (first != Cls::kUnknown && c != first && !(date_like && first_date_like)) {
        BadArgument(n);
      }
      if (first == Cls::kUnknown) first = c;
    }
  }
  int64_t v1 = 0, v2 = 0;
  switch (n.fn) {
    case Fn::kAbs:
    case Fn::kInt: {
      if (!Fits(Cls::kNumber, ClassOf(arg_type(0).type))) return FieldType{'U', 0, 0, true};
      Shape s = ShapeOf(arg_type(0));
      if (n.fn == Fn::kInt) s.decs = 0;
      return Numeric(s, nullable);
    }
    case Fn::kAllTrim:
    case Fn::kLTrim:
    case Fn::kRTrim:
    case Fn::kTrim:
    case Fn::kUpper:
    case Fn::kLower:
      if (arg_type(0).type == 'M') return FieldType{'M', 4, 0, nullable};
      return Text(arg_type(0).width, nullable);
    case Fn::kAsc:
      return Numeric({3, 0}, nullable);
    case Fn::kAt:
    case Fn::kLen:
      return Numeric({10, 0}, nullable);
    case Fn::kRecNo:
    case Fn::kRecCount:
      return Numeric({10, 0}, false);
    case Fn::kBetween:
    case Fn::kInList:
      return Logical(nullable);
    case Fn::kEmpty:
    case Fn::kIsNull:
    case Fn::kDeleted:
    case Fn::kEof:
    case Fn::kBof:
    case Fn::kFound:
      return Logical(false);
    case Fn::kChr:
      return Text(1, nullable);
    case Fn::kCtod:
    case Fn::kDate:
      return FieldType{'D', 8, 0, nullable};
    case Fn::kDtoc:
      return Text(10, nullable);
    case Fn::kDtos:
      return Text(8, nullable);
    case Fn::kDay:
    case Fn::kMonth:
      return Numeric({2, 0}, nullable);
    case Fn::kYear:
      return Numeric({4, 0}, nullable);
    case Fn::kIif:
      return Merge(arg_type(1), arg_type(2));
    case Fn::kNvl: {
      FieldType t = Merge(arg_type(0), arg_type(1));
      t.nullable = arg_type(0).nullable && arg_type(1).nullable;
      return t;
    }
    case Fn::kMax:
    case Fn::kMin: {
      FieldType t = arg_type(0);
      for (uint32_t k = 1; k < n.count; ++k) t = Merge(t, arg_type(k));
      return t;
    }
    case Fn::kMod: {
      const Shape x = ShapeOf(arg_type(0)), y = ShapeOf(arg_type(1));
      return Numeric({y.ints, std::max(x.decs, y.decs)}, nullable);
    }
    case Fn::kRound: {
      Shape s = ShapeOf(arg_type(0));
      if (ConstInt(arg(1), v1)) {
        s.ints += 1;  // 99.96 rounds to 100.0
        s.decs = static_cast<int>(std::clamp<int64_t>(v1, 0, Number::kMaxScale));
      }
      return Numeric(s, nullable);
    }
    case Fn::kLeft:
    case Fn::kRight: {
      const int width = arg_type(0).width;
      if (!ConstInt(arg(1), v1)) return Text(arg_type(0).type == 'M' ? 0 : width, nullable);
      if (arg_type(0).type == 'C') v1 = std::min<int64_t>(v1, width);
      return Text(static_cast<int>(std::clamp<int64_t>(v1, 0, kMaxTypedLength)), nullable);
    }
    case Fn::kSubstr: {
      const bool memo = arg_type(0).type == 'M';
      const int64_t width = memo ? 0 : arg_type(0).width;
      if (!ConstInt(arg(1), v1)) return Text(static_cast<int>(width), nullable);
      const int64_t rest = std::max<int64_t>(0, width - v1 + 1);
      if (n.count < 3) return Text(static_cast<int>(memo ? 0 : rest), nullable);
      if (!ConstInt(arg(2), v2)) return Text(static_cast<int>(rest), nullable);
      v2 = std::clamp<int64_t>(v2, 0, kMaxTypedLength);
      return Text(static_cast<int>(memo ? v2 : std::min(v2, rest)), nullable);
    }
    case Fn::kPadC:
    case Fn::kPadL:
    case Fn::kPadR:
    case Fn::kSpace: {
      const uint32_t k = n.fn == Fn::kSpace ? 0 : 1;
      if (!ConstInt(arg(k), v1)) return Text(0, nullable);
      return Text(static_cast<int>(std::clamp<int64_t>(v1, 0, kMaxTypedLength)), nullable);
    }
    case Fn::kReplicate: {
      if (!ConstInt(arg(1), v1)) return Text(0, nullable);
      const int64_t unit = arg_type(0).type == 'C' ? arg_type(0).width : 0;
      return Text(static_cast<int>(std::clamp<int64_t>(unit * v1, 0, kMaxTypedLength)), nullable);
    }
    case Fn::kStr: {
      if (n.count < 2) return Text(10, nullable);
      if (!ConstInt(arg(1), v1)) return Text(0, nullable);
      return Text(static_cast<int>(std::clamp<int64_t>(v1, 0, 255)), nullable);
    }
    case Fn::kVal: {
      const int width = arg_type(0).type == 'C' ? arg_type(0).width : kMaxNumericWidth;
      return Numeric({width, 2}, nullable);
    }
    case Fn::kNone:
      break;
  }
  return FieldType{'U', 0, 0, true};
}

}  // namespace velk::engine::expr::internal

namespace velk::engine::expr {

FieldType MergeTypes(const FieldType& a, const FieldType& b) { return internal::Merge(a, b); }

}  // namespace velk::engine::expr
