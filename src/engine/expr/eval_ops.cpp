// Evaluation of names and operators.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/error.h"
#include "engine/expr/compare.h"
#include "engine/expr/expression.h"
#include "engine/expr/program.h"

namespace velk::engine::expr::internal {

const Value kNullValue;

void TypeMismatch(int position) {
  throw Error(kDataTypeMismatch, "Operator/operand type mismatch", position);
}

void BadArgument(const BNode& call, std::string_view why) {
  std::string message =
      "Function argument value, type, or count is invalid: " + std::string(InfoOf(call.fn).name) +
      "()";
  if (!why.empty()) message += " " + std::string(why);
  throw Error(kInvalidArgument, message, call.position);
}

namespace {
// Joining texts is held to the longest text a value holds, as the functions that build texts are.
void CheckJoinedLength(const Value& a, const Value& b, int position) {
  if (a.text().size() + b.text().size() > kMaxTextLength) {
    throw Error(kInvalidArgument, "Operator builds a text that is too long", position);
  }
}
}  // namespace

void CheckFinite(const Number& n, int position) {
  if (!n.exact() && !std::isfinite(n.ToDouble())) {
    throw Error(kNumericOverflow, "Numeric overflow", position);
  }
}

namespace {

__extension__ typedef __int128 i128;

constexpr int64_t kMsPerDay = 86400000;
const int32_t kFirstDay = JulianDay(1, 1, 1);
const int32_t kLastDay = JulianDay(9999, 12, 31);

i128 Pow10(int n) {
  i128 r = 1;
  for (int i = 0; i < n; ++i) r *= 10;
  return r;
}

i128 Abs128(i128 v) { return v < 0 ? -v : v; }

}  // namespace

Number DivideNumbers(const Number& a, const Number& b) {
  if (a.exact() && b.exact()) {
    // a / b = (ca / cb) * 10^(sb - sa). The quotient ca / cb terminates when cb, once divided by
    // the common factors, holds only the factors 2 and 5, and then needs max(twos, fives) decimals.
    const int64_t ca = a.coefficient(), cb = b.coefficient();
    const int sa = a.scale(), sb = b.scale();
    uint64_t x = ca < 0 ? 0 - static_cast<uint64_t>(ca) : static_cast<uint64_t>(ca);
    uint64_t d = cb < 0 ? 0 - static_cast<uint64_t>(cb) : static_cast<uint64_t>(cb);
    for (uint64_t y = d; y != 0;) {
      const uint64_t r = x % y;
      x = y;
      y = r;
    }
    d /= x;
    int twos = 0, fives = 0;
    while (d % 2 == 0) d /= 2, ++twos;
    while (d % 5 == 0) d /= 5, ++fives;
    const int s = std::max(0, std::max(twos, fives) + sa - sb);
    const int shift = s + sb - sa;
    if (d == 1 && s <= Number::kMaxScale && shift <= 36) {
      const i128 p = Pow10(shift);
      if (ca == 0 || Abs128(ca) <= std::numeric_limits<i128>::max() / p) {
        const i128 q = static_cast<i128>(ca) * p / cb;
        if (q >= INT64_MIN && q <= INT64_MAX) return Number::Exact(static_cast<int64_t>(q), s);
      }
    }
  }
  return Number::Double(a.ToDouble() / b.ToDouble());
}

Number ModNumbers(const Number& a, const Number& b) {
  if (a.exact() && b.exact()) {
    const int s = std::max(a.scale(), b.scale());
    const i128 x = static_cast<i128>(a.coefficient()) * Pow10(s - a.scale());
    const i128 y = static_cast<i128>(b.coefficient()) * Pow10(s - b.scale());
    i128 r = x % y;
    if (r != 0 && ((r < 0) != (y < 0))) r += y;
    return Number::Exact(static_cast<int64_t>(r), s);
  }
  const double x = a.ToDouble(), y = b.ToDouble();
  double r = std::fmod(x, y);
  if (r != 0 && ((r < 0) != (y < 0))) r += y;
  return Number::Double(r);
}

namespace {

Number PowNumbers(const Number& base, const Number& exponent) {
  if (base.exact() && exponent.exact() && exponent.scale() == 0 && exponent.coefficient() >= 0 &&
      exponent.coefficient() <= 64) {
    Number result = Number::Int(1);
    for (int64_t i = 0; i < exponent.coefficient(); ++i) result = result * base;
    return result;
  }
  return Number::Double(std::pow(base.ToDouble(), exponent.ToDouble()));
}

int64_t ToInt64(const Number& n) { return n.TruncToInt64(); }

// A blank date stays blank; a date moved out of the calendar is an overflow.
Date AddDays(Date d, const Number& days, int position) {
  if (d.blank()) return d;
  // Any count beyond the calendar's span fails below; clamping first keeps the sum in range.
  const int64_t delta = std::clamp<int64_t>(ToInt64(days), -kLastDay, kLastDay);
  const int64_t jd = static_cast<int64_t>(d.jd) + delta;
  if (jd < kFirstDay || jd > kLastDay)
    throw Error(kNumericOverflow, "Date is out of range", position);
  return Date{static_cast<int32_t>(jd)};
}

DateTime AddSeconds(DateTime t, const Number& seconds, int position) {
  if (t.blank()) return t;
  const double ms = std::round(seconds.ToDouble() * 1000.0);
  const double total = static_cast<double>(t.jd) * kMsPerDay + t.ms + ms;
  if (total < static_cast<double>(kFirstDay) * kMsPerDay ||
      total >= (static_cast<double>(kLastDay) + 1) * kMsPerDay) {
    throw Error(kNumericOverflow, "Date is out of range", position);
  }
  const auto whole = static_cast<int64_t>(total);
  return DateTime{static_cast<int32_t>(whole / kMsPerDay), static_cast<int32_t>(whole % kMsPerDay)};
}

// 1 true, 0 false, -1 null.
int Truth(const Value& v, int position) {
  if (v.is_logical()) return v.logical() ? 1 : 0;
  if (v.is_null()) return -1;
  TypeMismatch(position);
}

bool Equal(const Value& a, const Value& b, bool exact, int position) {
  if (a.is_text() && b.is_text()) return TextEquals(a.text(), b.text(), exact);
  return CompareValues(a, b, exact, position) == 0;
}

}  // namespace

const Value& Program::Eval(uint32_t i) {
  BNode& n = nodes[i];
  switch (n.kind) {
    case BKind::kConst:
      return n.slot;
    case BKind::kField:
      ctx->Read(n.field, n.slot);
      return n.slot;
    case BKind::kVariable:
      if (!ctx->ReadVariable(n.name, n.slot)) {
        throw Error(kVariableNotFound, "Variable '" + n.name + "' is not found", n.position);
      }
      return n.slot;
    case BKind::kAnd: {
      const int left = Truth(Arg(n, 0), n.position);
      if (left == 0) {
        n.slot.SetLogical(false);
        return n.slot;
      }
      const int right = Truth(Arg(n, 1), n.position);
      if (right == 0) {
        n.slot.SetLogical(false);
        return n.slot;
      }
      if (left < 0 || right < 0) return kNullValue;
      n.slot.SetLogical(true);
      return n.slot;
    }
    case BKind::kOr: {
      const int left = Truth(Arg(n, 0), n.position);
      if (left == 1) {
        n.slot.SetLogical(true);
        return n.slot;
      }
      const int right = Truth(Arg(n, 1), n.position);
      if (right == 1) {
        n.slot.SetLogical(true);
        return n.slot;
      }
      if (left < 0 || right < 0) return kNullValue;
      n.slot.SetLogical(false);
      return n.slot;
    }
    case BKind::kUnary:
      return EvalUnary(n);
    case BKind::kBinary:
      return EvalBinary(n);
    case BKind::kCall:
      return EvalCall(n);
  }
  return kNullValue;
}

const Value& Program::EvalUnary(BNode& n) {
  const Value& a = Arg(n, 0);
  if (a.is_null()) return kNullValue;
  switch (n.op) {
    case Op::kNeg:
      if (!a.is_number()) TypeMismatch(n.position);
      n.slot.SetNumber(-a.number());
      return n.slot;
    case Op::kPlus:
      if (!a.is_number()) TypeMismatch(n.position);
      return a;
    case Op::kNot:
      if (!a.is_logical()) TypeMismatch(n.position);
      n.slot.SetLogical(!a.logical());
      return n.slot;
    default:
      TypeMismatch(n.position);
  }
}

const Value& Program::EvalBinary(BNode& n) {
  const Value& a = Arg(n, 0);
  const Value& b = Arg(n, 1);
  if (a.is_null() || b.is_null()) return kNullValue;
  using K = Value::Kind;
  const K ka = a.kind(), kb = b.kind();
  const bool numbers = ka == K::Number && kb == K::Number;
  const bool texts = ka == K::Text && kb == K::Text;
  auto number = [&](Number v) -> const Value& {
    CheckFinite(v, n.position);
    n.slot.SetNumber(v);
    return n.slot;
  };
  auto logical = [&](bool v) -> const Value& {
    n.slot.SetLogical(v);
    return n.slot;
  };
  switch (n.op) {
    case Op::kAdd:
      if (numbers) return number(a.number() + b.number());
      if (texts) {
        CheckJoinedLength(a, b, n.position);
        n.slot.SetText(a.text());
        n.slot.text().append(b.text());
        return n.slot;
      }
      if (ka == K::Date && kb == K::Number) {
        n.slot.SetDate(AddDays(a.date(), b.number(), n.position));
        return n.slot;
      }
      if (ka == K::Number && kb == K::Date) {
        n.slot.SetDate(AddDays(b.date(), a.number(), n.position));
        return n.slot;
      }
      if (ka == K::DateTime && kb == K::Number) {
        n.slot.SetDateTime(AddSeconds(a.datetime(), b.number(), n.position));
        return n.slot;
      }
      if (ka == K::Number && kb == K::DateTime) {
        n.slot.SetDateTime(AddSeconds(b.datetime(), a.number(), n.position));
        return n.slot;
      }
      TypeMismatch(n.position);
    case Op::kSub:
      if (numbers) return number(a.number() - b.number());
      if (texts) {
        // The left side's trailing blanks move to the end of the result.
        CheckJoinedLength(a, b, n.position);
        const std::string& l = a.text();
        const size_t kept = l.find_last_not_of(' ') + 1;
        n.slot.SetText(std::string_view(l).substr(0, kept));
        std::string& out = n.slot.text();
        out.append(b.text());
        out.append(l.size() - kept, ' ');
        return n.slot;
      }
      if (ka == K::Date && kb == K::Number) {
        n.slot.SetDate(AddDays(a.date(), -b.number(), n.position));
        return n.slot;
      }
      if (ka == K::Date && kb == K::Date) {
        if (a.date().blank() || b.date().blank()) return number(Number());
        return number(Number::Int(a.date().jd - b.date().jd));
      }
      if (ka == K::DateTime && kb == K::Number) {
        n.slot.SetDateTime(AddSeconds(a.datetime(), -b.number(), n.position));
        return n.slot;
      }
      if (ka == K::DateTime && kb == K::DateTime) {
        if (a.datetime().blank() || b.datetime().blank()) return number(Number());
        const int64_t ms = (static_cast<int64_t>(a.datetime().jd) - b.datetime().jd) * kMsPerDay +
                           (a.datetime().ms - b.datetime().ms);
        return number(Number::Exact(ms, 3).Canonical());
      }
      TypeMismatch(n.position);
    case Op::kMul:
      if (!numbers) TypeMismatch(n.position);
      return number(a.number() * b.number());
    case Op::kDiv:
      if (!numbers) TypeMismatch(n.position);
      if (b.number().IsZero()) throw Error(kDivisionByZero, "Division by zero", n.position);
      return number(DivideNumbers(a.number(), b.number()));
    case Op::kMod:
      if (!numbers) TypeMismatch(n.position);
      if (b.number().IsZero()) throw Error(kDivisionByZero, "Division by zero", n.position);
      return number(ModNumbers(a.number(), b.number()));
    case Op::kPow:
      if (!numbers) TypeMismatch(n.position);
      return number(PowNumbers(a.number(), b.number()));
    case Op::kEq:
      return logical(Equal(a, b, exact, n.position));
    case Op::kNe:
      return logical(!Equal(a, b, exact, n.position));
    case Op::kExactEq:
      if (texts) return logical(a.text() == b.text());
      return logical(CompareValues(a, b, true, n.position) == 0);
    case Op::kLt:
      return logical(CompareValues(a, b, exact, n.position) < 0);
    case Op::kLe:
      return logical(CompareValues(a, b, exact, n.position) <= 0);
    case Op::kGt:
      return logical(CompareValues(a, b, exact, n.position) > 0);
    case Op::kGe:
      return logical(CompareValues(a, b, exact, n.position) >= 0);
    case Op::kContains:
      if (!texts) TypeMismatch(n.position);
      return logical(!a.text().empty() && b.text().find(a.text()) != std::string::npos);
    default:
      TypeMismatch(n.position);
  }
}

}  // namespace velk::engine::expr::internal
