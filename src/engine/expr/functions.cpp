// The function table: one row per function with its name, arguments, static type and evaluation
// (README.md: functions, typing rules).

#include "engine/expr/functions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <ctime>
#include <string>

#include "engine/error.h"
#include "engine/expr/compare.h"
#include "engine/expr/convert.h"
#include "engine/expr/expression.h"
#include "engine/expr/program.h"
#include "engine/value/cp1252.h"
#include "engine/value/type_class.h"

namespace velk::engine::expr {
namespace {

using internal::Call;
using internal::CallTyping;
using internal::kNullValue;
using internal::Logical;
using internal::Numeric;
using internal::Shape;
using internal::ShapeOf;
using internal::Text;
using internal::Unknown;
using Cls = TypeClass;

// ---- Helpers of the evaluations.

int64_t Whole(const Number& n) { return n.TruncToInt64(); }

// Tabs and line breaks count as blank here, unlike in the trimming helpers below, which cut spaces
// only. An empty text is blank too.
bool IsBlankText(std::string_view s) {
  return s.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Gives a view into s, so s must outlive the result. For "Anna" followed by six spaces the last
// other character is at 3 and the view has 4 characters.
std::string_view TrimRight(std::string_view s) {
  const size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

std::string_view TrimLeft(std::string_view s) {
  const size_t start = s.find_first_not_of(' ');
  // A text of spaces alone must be caught here: substr with npos as its start would throw
  // std::out_of_range.
  return start == std::string_view::npos ? std::string_view() : s.substr(start);
}

// Takes the day of a date or a datetime, dropping the time. For any other kind, null included, it
// returns false and leaves out unchanged.
bool DateOf(const Value& v, Date& out) {
  if (v.is_date()) {
    out = v.date();
    return true;
  }
  if (v.is_datetime()) {
    out = Date{v.datetime().jd};
    return true;
  }
  return false;
}

Date Today() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the two corrections. The day is that of the
  // machine's local time zone.
  return Date{JulianDay(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)};
}

// ---- Rules shared by several rows.

// DELETED, RECNO, RECCOUNT, EOF, BOF, FOUND: the state of the work area the alias names (resolved
// at bind time when it could be); the two counts are numbers, the rest logical.
template <AreaInfo kWhat>
const Value& AreaStateOf(Call& c) {
  AreaHandle area = c.n.area;
  // A call without an alias never gets into this branch, since binding has already fixed its area
  // or failed, so argument 0 exists. These rows see nulls themselves, so a null alias is an error
  // from NeedText rather than a null result.
  if (!c.n.area_fixed) {
    const std::string& alias = c.NeedText(c.Eval(0));
    auto found = c.p.ctx->FindArea(alias);
    if (!found) throw Error(kAliasNotFound, "Alias '" + alias + "' is not found", c.n.position);
    area = *found;
  }
  const int64_t state = c.p.ctx->AreaState(area, kWhat);
  if (kWhat == AreaInfo::kRecNo || kWhat == AreaInfo::kRecCount) return c.SetInt(state);
  return c.SetLogical(state != 0);
}

FieldType TypeAreaCount(const CallTyping&) { return Numeric({10, 0}, false); }
// A logical that is never null.
FieldType TypeFlag(const CallTyping&) { return Logical(false); }

// Trims and case changes keep the argument's width; a memo stays a memo.
FieldType TypeSameText(const CallTyping& t) {
  // The 4 of a memo type is not the length of its text, so it must not be passed on as a text
  // width.
  if (t.arg_type(0).type == 'M') return FieldType{'M', 4, 0, t.nullable};
  return Text(t.arg_type(0).width, t.nullable);
}

// ABS and INT keep the number's shape (INT without decimals).
template <bool kWhole>
FieldType TypeNumberShape(const CallTyping& t) {
  const Cls c = ClassOf(t.arg_type(0).type);
  // An unknown type goes on, because the value may still prove to be a number at evaluation. Any
  // other class gives an unknown result.
  if (c != Cls::kNumber && c != Cls::kUnknown) return Unknown();
  Shape s = ShapeOf(t.arg_type(0));
  if (kWhole) s.decs = 0;
  return Numeric(s, t.nullable);
}

// DAY, MONTH, YEAR: 0 for a blank date.
template <int kPart>  // 0 day, 1 month, 2 year
const Value& CalendarPart(Call& c) {
  const Date d = c.NeedDate(c.arg(0));
  // Tested before the conversion, so that CalendarDate is never handed a blank date.
  if (d.blank()) return c.SetInt(0);
  int y, m, day;
  CalendarDate(d.jd, y, m, day);
  return c.SetInt(kPart == 0 ? day : kPart == 1 ? m : y);
}

template <bool kLeft>
const Value& LeftOrRight(Call& c) {
  const std::string& s = c.NeedText(c.arg(0));
  const int64_t count = Whole(c.NeedNumber(c.arg(1)));
  if (count <= 0) return c.SetText({});
  // The comparison is made in 64 bits before the cast, so a huge count simply takes the whole
  // text. LEFT("abc", 5) is "abc"; RIGHT("abc", 2) starts at 3 - 2 = 1 and gives "bc".
  const size_t take =
      count >= static_cast<int64_t>(s.size()) ? s.size() : static_cast<size_t>(count);
  return c.SetText(kLeft ? std::string_view(s).substr(0, take)
                         : std::string_view(s).substr(s.size() - take));
}

// With a field C(10), a count of 4 gives width 4, a count of 20 gives 10, and a count known only
// at evaluation gives 10. A memo has no useful width: a constant count is taken as it is, up to
// kMaxTypedLength, and otherwise the width is 0.
FieldType TypeLeftOrRight(const CallTyping& t) {
  int64_t v1 = 0;
  const int w = t.arg_type(0).width;
  if (!internal::ConstInt(t.arg(1), v1)) return Text(t.arg_type(0).type == 'M' ? 0 : w, t.nullable);
  if (t.arg_type(0).type == 'C') v1 = std::min<int64_t>(v1, w);
  return Text(static_cast<int>(std::clamp<int64_t>(v1, 0, internal::kMaxTypedLength)), t.nullable);
}

enum class Pad { kCentre, kLeft, kRight };

// PADC, PADL, PADR: a text, number or date as text, cut or padded to the width with the fill
// character (a blank unless given).
template <Pad kSide>
const Value& PadTo(Call& c) {
  // Null never gets this far, as EvalCall answers for it. A datetime is shown by its date alone.
  const Value& a = c.arg(0);
  std::string value;
  Date d;
  if (a.is_text()) {
    value = a.text();
  } else if (a.is_number()) {
    value = a.number().ToString();
  } else if (DateOf(a, d)) {
    value = DateToDisplay(d);
  } else {
    c.Bad();
  }
  const int64_t width = Whole(c.NeedNumber(c.arg(1)));
  char fill = ' ';
  if (c.count() > 2) {
    const std::string& f = c.NeedText(c.arg(2));
    if (!f.empty()) fill = f[0];
  }
  if (width <= 0) return c.SetText({});
  // Checked before anything is built, so an excessive width fails without allocating.
  c.CheckLength(width);
  const auto w = static_cast<size_t>(width);
  // Cutting keeps the left end whichever side is padded: PADL("12345", 3) is "123".
  if (value.size() >= w) return c.SetText(std::string_view(value).substr(0, w));
  const size_t pad = w - value.size();
  // When centring, an odd character goes to the right: "abc" in a width of 6 has 3 to add, 1 on
  // the left and 2 on the right.
  const size_t left = kSide == Pad::kLeft ? pad : kSide == Pad::kRight ? 0 : pad / 2;
  std::string& out = c.TextResult();
  out.assign(left, fill);
  out.append(value);
  out.append(pad - left, fill);
  return c.n.slot;
}

// A text as wide as the constant argument `k` says; 0 when it is not constant.
template <uint32_t kWidthArg>
FieldType TypeConstWidth(const CallTyping& t) {
  // Serves the PAD functions with argument 1 and SPACE with argument 0. The clamp turns a negative
  // constant into 0, in line with evaluation, where it gives an empty text.
  int64_t v1 = 0;
  if (!internal::ConstInt(t.arg(kWidthArg), v1)) return Text(0, t.nullable);
  return Text(static_cast<int>(std::clamp<int64_t>(v1, 0, internal::kMaxTypedLength)), t.nullable);
}

// MAX and MIN: the greatest or least of values of one kind; null when any is null.
template <bool kMax>
const Value& Extreme(Call& c) {
  // best points at an argument's value instead of copying it, so that value has to stay in place
  // while the later arguments are evaluated. It holds because each node writes its result to its
  // own slot.
  const Value* best = &c.Eval(0);
  if (best->is_null()) return kNullValue;
  for (uint32_t k = 1; k < c.count(); ++k) {
    const Value& item = c.Eval(k);
    // The first null ends the search, and the arguments after it are not evaluated.
    if (item.is_null()) return kNullValue;
    // Kinds must match exactly; a date beside a datetime is refused here, while INLIST accepts
    // that pair.
    if (item.kind() != best->kind()) c.Bad();
    const int cmp = CompareValues(item, *best, c.p.exact, c.n.position);
    // The comparison is strict, so among equal values the earliest argument is the one returned.
    if (kMax ? cmp > 0 : cmp < 0) best = &item;
  }
  return *best;
}

FieldType TypeExtreme(const CallTyping& t) {
  FieldType type = t.arg_type(0);
  // All arguments count, since any of them may turn out to be the result.
  for (uint32_t k = 1; k < t.n.count; ++k) type = internal::Merge(type, t.arg_type(k));
  return type;
}

// ---- The table, in the order of Fn.

constexpr std::array kFunctions = {
    FunctionInfo{
        Fn::kAbs, "ABS", 1, 1, "n", 0, TypeNumberShape<false>,
        [](Call& c) -> const Value& {
          // Which accessor a row uses follows from its flags. Without kSeesNulls, EvalCall has
          // already evaluated the arguments and ruled out nulls, so the row reads them with c.arg.
          // With kSeesNulls nothing is evaluated beforehand, and the row must call c.Eval for each
          // argument it wants and deal with nulls itself.
          const Number& v = c.NeedNumber(c.arg(0));
          return c.SetNumber(v.IsNegative() ? -v : v);
        }},
    FunctionInfo{Fn::kAllTrim, "ALLTRIM", 1, 1, "c", 0, TypeSameText,
                 [](Call& c) -> const Value& {
                   return c.SetText(TrimLeft(TrimRight(c.NeedText(c.arg(0)))));
                 }},
    FunctionInfo{Fn::kAsc, "ASC", 1, 1, "c", 0,
                 [](const CallTyping& t) { return Numeric({3, 0}, t.nullable); },
                 [](Call& c) -> const Value& {
                   const std::string& s = c.NeedText(c.arg(0));
                   // The cast keeps codes above 127 positive: the byte 0xE9 gives 233, where a
                   // signed char would give -23. An empty text gives 0.
                   return c.SetInt(s.empty() ? 0 : static_cast<unsigned char>(s[0]));
                 }},
    FunctionInfo{Fn::kAt, "AT", 2, 3, "ccn", 0,
                 [](const CallTyping& t) { return Numeric({10, 0}, t.nullable); },
                 [](Call& c) -> const Value& {
                   const std::string& needle = c.NeedText(c.arg(0));
                   const std::string& hay = c.NeedText(c.arg(1));
                   int64_t occurrence = c.count() > 2 ? Whole(c.NeedNumber(c.arg(2))) : 1;
                   // Checked before the empty needle, so an occurrence of 0 is an error even when
                   // there is nothing to look for.
                   if (occurrence < 1) c.Bad("needs an occurrence of 1 or more");
                   // find would report an empty needle at every position, so it is declared not
                   // found here.
                   if (needle.empty()) return c.SetInt(0);
                   size_t from = 0;
                   while (true) {
                     const size_t at = hay.find(needle, from);
                     if (at == std::string::npos) return c.SetInt(0);
                     if (--occurrence == 0) return c.SetInt(static_cast<int64_t>(at) + 1);
                     // Moves on by one character, not by the needle's length, so overlapping
                     // matches count: AT("aa", "aaaa", 2) finds 0, then 1, and returns 2. With a
                     // needle that is not empty the search always ends, as from can reach at most
                     // the length of hay.
                     from = at + 1;
                   }
                 }},
    FunctionInfo{Fn::kBetween, "BETWEEN", 3, 3, "***", kSeesNulls | kComparesArgs,
                 [](const CallTyping& t) { return Logical(t.nullable); },
                 [](Call& c) -> const Value& {
                   const Value& x = c.Eval(0);
                   const Value& lo = c.Eval(1);
                   const Value& hi = c.Eval(2);
                   // All three arguments are evaluated before this test, so a null x does not hide
                   // an error in a bound.
                   if (x.is_null() || lo.is_null() || hi.is_null()) return kNullValue;
                   try {
                     return c.SetLogical(CompareValues(x, lo, c.p.exact, c.n.position) >= 0 &&
                                         CompareValues(x, hi, c.p.exact, c.n.position) <= 0);
                   } catch (const Error&) {
                     // A failed comparison, such as a number against a text, is reported as a bad
                     // argument of BETWEEN instead of with the comparison's own error.
                     c.Bad();
                   }
                 }},
    FunctionInfo{Fn::kBof, "BOF", 0, 1, "c", kSeesNulls | kAreaState, TypeFlag,
                 AreaStateOf<AreaInfo::kBof>},
    FunctionInfo{Fn::kChr, "CHR", 1, 1, "n", 0,
                 [](const CallTyping& t) { return Text(1, t.nullable); },
                 [](Call& c) -> const Value& {
                   const int64_t code = Whole(c.NeedNumber(c.arg(0)));
                   if (code < 0 || code > 255) c.Bad("needs a code from 0 to 255");
                   const char ch = static_cast<char>(code);
                   // The length is given explicitly, so CHR(0) is a text of one zero byte and not
                   // an empty one.
                   return c.SetText(std::string_view(&ch, 1));
                 }},
    FunctionInfo{Fn::kCtod, "CTOD", 1, 1, "c", 0,
                 [](const CallTyping& t) { return FieldType{'D', 8, 0, t.nullable}; },
                 [](Call& c) -> const Value& {
                   return c.SetDate(DateFromDisplay(c.NeedText(c.arg(0))));
                 }},
    FunctionInfo{Fn::kDate, "DATE", 0, 0, "", kSeesNulls | kVolatile,
                 [](const CallTyping& t) { return FieldType{'D', 8, 0, t.nullable}; },
                 [](Call& c) -> const Value& { return c.SetDate(Today()); }},
    FunctionInfo{Fn::kDay, "DAY", 1, 1, "d", 0,
                 [](const CallTyping& t) { return Numeric({2, 0}, t.nullable); },
                 CalendarPart<0>},
    FunctionInfo{Fn::kDeleted, "DELETED", 0, 1, "c", kSeesNulls | kAreaState | kRowState, TypeFlag,
                 AreaStateOf<AreaInfo::kDeleted>},
    FunctionInfo{Fn::kDtoc, "DTOC", 1, 1, "d", 0,
                 [](const CallTyping& t) { return Text(10, t.nullable); },
                 [](Call& c) -> const Value& {
                   return c.SetText(DateToDisplay(c.NeedDate(c.arg(0))));
                 }},
    FunctionInfo{Fn::kDtos, "DTOS", 1, 1, "d", 0,
                 [](const CallTyping& t) { return Text(8, t.nullable); },
                 [](Call& c) -> const Value& {
                   return c.SetText(DateToText(c.NeedDate(c.arg(0))));
                 }},
    FunctionInfo{Fn::kEmpty, "EMPTY", 1, 1, "*", kSeesNulls, TypeFlag,
                 [](Call& c) -> const Value& {
                   // The result is never null: a null argument is simply not empty. Zero, .F., a
                   // blank date and a text of white space alone are.
                   const Value& a = c.Eval(0);
                   switch (a.kind()) {
                     case Value::Kind::Null:
                       return c.SetLogical(false);
                     case Value::Kind::Text:
                       return c.SetLogical(IsBlankText(a.text()));
                     case Value::Kind::Number:
                       return c.SetLogical(a.number().IsZero());
                     case Value::Kind::Logical:
                       return c.SetLogical(!a.logical());
                     case Value::Kind::Date:
                       return c.SetLogical(a.date().blank());
                     case Value::Kind::DateTime:
                       return c.SetLogical(a.datetime().blank());
                   }
                   // Reached by no kind listed above, since each of those returns; it gives the
                   // function a value on every path.
                   return c.SetLogical(false);
                 }},
    FunctionInfo{Fn::kEof, "EOF", 0, 1, "c", kSeesNulls | kAreaState, TypeFlag,
                 AreaStateOf<AreaInfo::kEof>},
    FunctionInfo{Fn::kFound, "FOUND", 0, 1, "c", kSeesNulls | kAreaState, TypeFlag,
                 AreaStateOf<AreaInfo::kFound>},
    FunctionInfo{Fn::kIif, "IIF", 3, 3, "l**", kSeesNulls,
                 [](const CallTyping& t) { return internal::Merge(t.arg_type(1), t.arg_type(2)); },
                 [](Call& c) -> const Value& {
                   const Value& cond = c.Eval(0);
                   // A null condition chooses the third argument, as .F. does.
                   if (cond.is_null()) return c.Eval(2);
                   if (!cond.is_logical()) c.Bad();
                   // Only the chosen branch is evaluated, so IIF(x = 0, 0, 1 / x) does not divide
                   // when x is 0. The branch's own value is returned and this node's slot stays
                   // unused.
                   return cond.logical() ? c.Eval(1) : c.Eval(2);
                 }},
    FunctionInfo{Fn::kInList, "INLIST", 2, kMany, "**", kSeesNulls | kComparesArgs,
                 [](const CallTyping& t) { return Logical(t.nullable); },
                 [](Call& c) -> const Value& {
                   const Value& x = c.Eval(0);
                   if (x.is_null()) return kNullValue;
                   bool saw_null = false;
                   for (uint32_t k = 1; k < c.count(); ++k) {
                     const Value& item = c.Eval(k);
                     if (item.is_null()) {
                       saw_null = true;
                       continue;
                     }
                     // The kinds must agree, except that a date and a datetime may be compared.
                     // The check is made item by item, so a wrong item after the match goes
                     // unnoticed.
                     if (x.kind() != item.kind() && !(x.is_date() && item.is_datetime()) &&
                         !(x.is_datetime() && item.is_date())) {
                       c.Bad();
                     }
                     const bool equal =
                         x.is_text() ? TextEquals(x.text(), item.text(), c.p.exact)
                                     : CompareValues(x, item, c.p.exact, c.n.position) == 0;
                     // Stops at the first match, leaving the later items unevaluated. A match also
                     // outweighs a null seen before it.
                     if (equal) return c.SetLogical(true);
                   }
                   // Without a match, a null item leaves the answer open: INLIST(3, 1, .NULL.) is
                   // null, while INLIST(3, 1, 2) is .F.
                   if (saw_null) return kNullValue;
                   return c.SetLogical(false);
                 }},
    FunctionInfo{Fn::kInt, "INT", 1, 1, "n", 0, TypeNumberShape<true>,
                 [](Call& c) -> const Value& {
                   return c.SetNumber(c.NeedNumber(c.arg(0)).Trunc());
                 }},
    FunctionInfo{Fn::kIsNull, "ISNULL", 1, 1, "*", kSeesNulls, TypeFlag,
                 [](Call& c) -> const Value& { return c.SetLogical(c.Eval(0).is_null()); }},
    FunctionInfo{Fn::kLeft, "LEFT", 2, 2, "cn", 0, TypeLeftOrRight, LeftOrRight<true>},
    FunctionInfo{Fn::kLen, "LEN", 1, 1, "c", 0,
                 [](const CallTyping& t) { return Numeric({10, 0}, t.nullable); },
                 [](Call& c) -> const Value& {
                   // Counts bytes with trailing blanks included, so a C(10) field holding "Anna"
                   // padded with spaces gives 10.
                   return c.SetInt(static_cast<int64_t>(c.NeedText(c.arg(0)).size()));
                 }},
    FunctionInfo{Fn::kLower, "LOWER", 1, 1, "c", 0, TypeSameText,
                 [](Call& c) -> const Value& {
                   // The text goes into this node's slot first and is changed there. Changing the
                   // argument in place would spoil it for later evaluations, above all when it is
                   // a constant, which is computed only once.
                   c.SetText(c.NeedText(c.arg(0)));
                   Cp1252LowerInPlace(c.n.slot.text());
                   return c.n.slot;
                 }},
    FunctionInfo{Fn::kLTrim, "LTRIM", 1, 1, "c", 0, TypeSameText,
                 [](Call& c) -> const Value& {
                   return c.SetText(TrimLeft(c.NeedText(c.arg(0))));
                 }},
    FunctionInfo{Fn::kMax, "MAX", 2, kMany, "**", kSeesNulls | kComparesArgs,
                 TypeExtreme, Extreme<true>},
    FunctionInfo{Fn::kMin, "MIN", 2, kMany, "**", kSeesNulls | kComparesArgs,
                 TypeExtreme, Extreme<false>},
    FunctionInfo{Fn::kMod, "MOD", 2, 2, "nn", 0,
                 [](const CallTyping& t) {
                   const Shape x = ShapeOf(t.arg_type(0)), y = ShapeOf(t.arg_type(1));
                   // A remainder is smaller than the divisor, so the divisor sets the integer
                   // digits; the finer of the two scales sets the decimals.
                   return Numeric({y.ints, std::max(x.decs, y.decs)}, t.nullable);
                 },
                 [](Call& c) -> const Value& {
                   const Number& x = c.NeedNumber(c.arg(0));
                   const Number& y = c.NeedNumber(c.arg(1));
                   // Tested first so that the error carries its own number and the position of the
                   // call.
                   if (y.IsZero()) throw Error(kDivisionByZero, "Division by zero", c.n.position);
                   return c.SetNumber(internal::ModNumbers(x, y));
                 }},
    FunctionInfo{Fn::kMonth, "MONTH", 1, 1, "d", 0,
                 [](const CallTyping& t) { return Numeric({2, 0}, t.nullable); },
                 CalendarPart<1>},
    FunctionInfo{Fn::kNvl, "NVL", 2, 2, "**", kSeesNulls,
                 [](const CallTyping& t) {
                   FieldType type = internal::Merge(t.arg_type(0), t.arg_type(1));
                   // Merge makes the type nullable when either side is, but the second argument
                   // stands in for a null first one, so the result can be null only when both can.
                   type.nullable = t.arg_type(0).nullable && t.arg_type(1).nullable;
                   return type;
                 },
                 [](Call& c) -> const Value& {
                   const Value& a = c.Eval(0);
                   // The second argument is evaluated only when the first is null.
                   return a.is_null() ? c.Eval(1) : a;
                 }},
    FunctionInfo{Fn::kPadC, "PADC", 2, 3, "pnc", 0, TypeConstWidth<1>, PadTo<Pad::kCentre>},
    FunctionInfo{Fn::kPadL, "PADL", 2, 3, "pnc", 0, TypeConstWidth<1>, PadTo<Pad::kLeft>},
    FunctionInfo{Fn::kPadR, "PADR", 2, 3, "pnc", 0, TypeConstWidth<1>, PadTo<Pad::kRight>},
    FunctionInfo{Fn::kRecCount, "RECCOUNT", 0, 1, "c", kSeesNulls | kAreaState, TypeAreaCount,
                 AreaStateOf<AreaInfo::kRecCount>},
    FunctionInfo{Fn::kRecNo, "RECNO", 0, 1, "c", kSeesNulls | kAreaState | kRowState, TypeAreaCount,
                 AreaStateOf<AreaInfo::kRecNo>},
    FunctionInfo{Fn::kReplicate, "REPLICATE", 2, 2, "cn", 0,
                 [](const CallTyping& t) {
                   int64_t v1 = 0;
                   if (!internal::ConstInt(t.arg(1), v1)) return Text(0, t.nullable);
                   // A C(3) text repeated 4 times gets width 12. A memo counts as 0, which leaves
                   // the width at 0.
                   const int64_t unit = t.arg_type(0).type == 'C' ? t.arg_type(0).width : 0;
                   return Text(static_cast<int>(
                                   std::clamp<int64_t>(unit * v1, 0, internal::kMaxTypedLength)),
                               t.nullable);
                 },
                 [](Call& c) -> const Value& {
                   const std::string& s = c.NeedText(c.arg(0));
                   const int64_t times = Whole(c.NeedNumber(c.arg(1)));
                   // An empty text returns here however large times is; otherwise it would pass
                   // the length check, its product being 0, and the loop would run times rounds
                   // for nothing.
                   if (times <= 0 || s.empty()) return c.SetText({});
                   // When times alone is over the limit it is checked by itself, since multiplying
                   // it by the size could overflow. The text has at least one byte at this point,
                   // so the result would be no shorter than times.
                   c.CheckLength(times > static_cast<int64_t>(kMaxTextLength)
                                     ? times
                                     : times * static_cast<int64_t>(s.size()));
                   std::string& out = c.TextResult();
                   // The slot still holds the result of the previous evaluation, and append would
                   // add to it.
                   out.clear();
                   for (int64_t i = 0; i < times; ++i) out.append(s);
                   return c.n.slot;
                 }},
    FunctionInfo{Fn::kRight, "RIGHT", 2, 2, "cn", 0, TypeLeftOrRight, LeftOrRight<false>},
    FunctionInfo{Fn::kRound, "ROUND", 2, 2, "nn", 0,
                 [](const CallTyping& t) {
                   int64_t v1 = 0;
                   Shape s = ShapeOf(t.arg_type(0));
                   if (internal::ConstInt(t.arg(1), v1)) {
                     s.ints += 1;  // 99.96 rounds to 100.0
                     // Negative decimals round to the left of the point and leave no decimals,
                     // hence the lower bound of 0. When the argument is not constant the shape of
                     // the number stands as it is.
                     s.decs = static_cast<int>(std::clamp<int64_t>(v1, 0, Number::kMaxScale));
                   }
                   return Numeric(s, t.nullable);
                 },
                 [](Call& c) -> const Value& {
                   int64_t decimals = Whole(c.NeedNumber(c.arg(1)));
                   // Both limits are applied in 64 bits before the cast to int, which could turn a
                   // very large value into an unrelated small one.
                   if (decimals > Number::kMaxScale) decimals = Number::kMaxScale;
                   if (decimals < -40) decimals = -40;
                   return c.SetNumber(c.NeedNumber(c.arg(0)).Round(static_cast<int>(decimals)));
                 }},
    FunctionInfo{Fn::kRTrim, "RTRIM", 1, 1, "c", 0, TypeSameText,
                 [](Call& c) -> const Value& {
                   return c.SetText(TrimRight(c.NeedText(c.arg(0))));
                 }},
    FunctionInfo{Fn::kSpace, "SPACE", 1, 1, "n", 0, TypeConstWidth<0>,
                 [](Call& c) -> const Value& {
                   const int64_t count = Whole(c.NeedNumber(c.arg(0)));
                   if (count <= 0) return c.SetText({});
                   // Has to come before assign, which would otherwise try to allocate whatever
                   // count asks for.
                   c.CheckLength(count);
                   std::string& out = c.TextResult();
                   out.assign(static_cast<size_t>(count), ' ');
                   return c.n.slot;
                 }},
    FunctionInfo{Fn::kStr, "STR", 1, 3, "nnn", 0,
                 [](const CallTyping& t) {
                   int64_t v1 = 0;
                   // Must agree with the default width of 10 in the evaluation below, just as the
                   // limit of 255 must agree with its range check.
                   if (t.n.count < 2) return Text(10, t.nullable);
                   if (!internal::ConstInt(t.arg(1), v1)) return Text(0, t.nullable);
                   return Text(static_cast<int>(std::clamp<int64_t>(v1, 0, 255)), t.nullable);
                 },
                 [](Call& c) -> const Value& {
                   const Number& v = c.NeedNumber(c.arg(0));
                   int64_t width = 10, decimals = 0;
                   if (c.count() > 1) width = Whole(c.NeedNumber(c.arg(1)));
                   if (c.count() > 2) decimals = Whole(c.NeedNumber(c.arg(2)));
                   // A width out of range and negative decimals are errors, but too many decimals
                   // are quietly reduced to kMaxScale. After these lines both casts to int are
                   // lossless.
                   if (width < 1 || width > 255) c.Bad("needs a width from 1 to 255");
                   if (decimals < 0) c.Bad("needs 0 decimals or more");
                   if (decimals > Number::kMaxScale) decimals = Number::kMaxScale;
                   return c.SetText(
                       StrOf(v, static_cast<int>(width), static_cast<int>(decimals)));
                 }},
    FunctionInfo{Fn::kSubstr, "SUBSTR", 2, 3, "cnn", 0,
                 [](const CallTyping& t) {
                   int64_t v1 = 0, v2 = 0;
                   const bool memo = t.arg_type(0).type == 'M';
                   const int64_t width = memo ? 0 : t.arg_type(0).width;
                   if (!internal::ConstInt(t.arg(1), v1)) {
                     return Text(static_cast<int>(width), t.nullable);
                   }
                   // The characters left from the start on. For C(10), a start of 3 leaves 8, so a
                   // length of 4 gives width 4; a start of 9 leaves 2, so the same length gives 2;
                   // a start of 11 or more gives 0.
                   const int64_t rest = std::max<int64_t>(0, width - v1 + 1);
                   if (t.n.count < 3) return Text(static_cast<int>(memo ? 0 : rest), t.nullable);
                   if (!internal::ConstInt(t.arg(2), v2)) {
                     return Text(static_cast<int>(rest), t.nullable);
                   }
                   v2 = std::clamp<int64_t>(v2, 0, internal::kMaxTypedLength);
                   // A memo's length is unknown, so a constant length is the only bound there is;
                   // for other texts what is left after the start limits it too.
                   return Text(static_cast<int>(memo ? v2 : std::min(v2, rest)), t.nullable);
                 },
                 [](Call& c) -> const Value& {
                   const std::string& s = c.NeedText(c.arg(0));
                   const int64_t start = Whole(c.NeedNumber(c.arg(1)));
                   if (start < 1) c.Bad("needs a start of 1 or more");
                   // Stands for the rest of the text when no length is given.
                   int64_t length = INT64_MAX;
                   if (c.count() > 2) {
                     length = Whole(c.NeedNumber(c.arg(2)));
                     if (length < 0) c.Bad("needs a length of 0 or more");
                   }
                   // A start past the end gives an empty text, not an error. It also keeps from
                   // within the text for the subtraction below.
                   if (start > static_cast<int64_t>(s.size())) return c.SetText({});
                   const size_t from = static_cast<size_t>(start - 1);
                   const size_t rest = s.size() - from;
                   // The length is compared with what is left, never added to the start, as that
                   // sum could overflow. SUBSTR("abcdef", 5, 10) has from 4 and rest 2 and gives
                   // "ef".
                   const size_t take =
                       length >= static_cast<int64_t>(rest) ? rest : static_cast<size_t>(length);
                   return c.SetText(std::string_view(s).substr(from, take));
                 }},
    FunctionInfo{Fn::kTrim, "TRIM", 1, 1, "c", 0, TypeSameText,
                 [](Call& c) -> const Value& {
                   return c.SetText(TrimRight(c.NeedText(c.arg(0))));
                 }},
    FunctionInfo{Fn::kUpper, "UPPER", 1, 1, "c", 0, TypeSameText,
                 [](Call& c) -> const Value& {
                   // As in LOWER, the copy is changed and not the argument.
                   c.SetText(c.NeedText(c.arg(0)));
                   Cp1252UpperInPlace(c.n.slot.text());
                   return c.n.slot;
                 }},
    FunctionInfo{Fn::kVal, "VAL", 1, 1, "c", 0,
                 [](const CallTyping& t) {
                   // A text of n characters cannot hold more than n digits, so its width bounds
                   // the number's; a memo gets the greatest numeric width.
                   const int width = t.arg_type(0).type == 'C' ? t.arg_type(0).width
                                                               : internal::kMaxNumericWidth;
                   return Numeric({width, 2}, t.nullable);
                 },
                 [](Call& c) -> const Value& { return c.SetNumber(ValOf(c.NeedText(c.arg(0)))); }},
    FunctionInfo{Fn::kYear, "YEAR", 1, 1, "d", 0,
                 [](const CallTyping& t) { return Numeric({4, 0}, t.nullable); },
                 CalendarPart<2>},
};

// A row's place is its Fn: lookups by Fn index the table.
constexpr bool InFnOrder() {
  for (size_t i = 0; i < kFunctions.size(); ++i) {
    // The first row must have the value 1, because 0 is left to Fn::kNone. InfoOf relies on the
    // same offset.
    if (static_cast<size_t>(kFunctions[i].fn) != i + 1) return false;
  }
  return true;
}
// A row added or moved out of step with Fn stops the build here; otherwise InfoOf would hand one
// function's typing and evaluation to another.
static_assert(InFnOrder(), "the rows of kFunctions must follow the order of Fn");

// A call of no known function: its arguments are evaluated as any function's, then it fails.
constexpr FunctionInfo kUnknownFunction{Fn::kNone,
                                        "?",
                                        0,
                                        0,
                                        "",
                                        0,
                                        [](const CallTyping&) { return Unknown(); },
                                        [](Call& c) -> const Value& { c.Bad(); }};

// `abbrev` in any case is `whole` or its first letters.
bool IsPrefixOf(std::string_view abbrev, std::string_view whole) {
  if (abbrev.size() > whole.size()) return false;
  for (size_t i = 0; i < abbrev.size(); ++i) {
    // Only abbrev is converted, so whole has to be in upper case, as the names in the table are.
    // The cast matters because toupper is undefined for negative char values, which bytes above
    // 127 can be.
    if (std::toupper(static_cast<unsigned char>(abbrev[i])) != whole[i]) return false;
  }
  return true;
}

}  // namespace

// A full name wins at once wherever its row stands. Otherwise the first row that begins with the
// given letters is taken, provided there are at least four: "repl" finds REPLICATE, "rep" finds
// nothing. The result is null when no row fits.
const FunctionInfo* FindFunction(std::string_view name) {
  const FunctionInfo* abbreviated = nullptr;
  for (const auto& f : kFunctions) {
    if (!IsPrefixOf(name, f.name)) continue;
    if (name.size() == f.name.size()) return &f;
    if (name.size() >= 4 && abbreviated == nullptr) abbreviated = &f;
  }
  return abbreviated;
}

const FunctionInfo& InfoOf(Fn fn) {
  const auto i = static_cast<size_t>(fn);
  // Gives a usable row for every value, so callers need no null check; calling an unknown function
  // fails only when it is evaluated.
  if (i == 0 || i > kFunctions.size()) return kUnknownFunction;
  return kFunctions[i - 1];
}

namespace internal {

// Runs one call node. Rows that do not see nulls get their arguments evaluated here from left to
// right, and the first null ends the call before the later arguments are touched. Call holds room
// for three of them; the rows that take more, INLIST, MAX and MIN, have kSeesNulls and fetch their
// own.
const Value& Program::EvalCall(BNode& n) {
  const FunctionInfo& info = InfoOf(n.fn);
  Call call{*this, n};
  if (!info.has(kSeesNulls)) {
    // The rest give null when any argument is null.
    for (uint32_t k = 0; k < n.count && k < 3; ++k) {
      call.args[k] = &Arg(n, k);
      if (call.args[k]->is_null()) return kNullValue;
    }
  }
  return info.eval(call);
}

// Like the other setters it stores the result in the node's slot and returns a reference to it,
// which the node's next evaluation overwrites.
const Value& Call::SetText(std::string_view s) {
  n.slot.SetText(s);
  return n.slot;
}

// Lets a row build its text directly in the slot. The text may still hold the previous result, so
// the caller must assign or clear before appending.
std::string& Call::TextResult() {
  if (!n.slot.is_text()) n.slot.SetText(std::string_view());
  return n.slot.text();
}

const Value& Call::SetNumber(Number v) {
  // Checked before storing, so a result that is not finite raises an error at this call instead of
  // reaching the operators around it.
  CheckFinite(v, n.position);
  n.slot.SetNumber(v);
  return n.slot;
}

const Value& Call::SetInt(int64_t v) {
  n.slot.SetNumber(Number::Int(v));
  return n.slot;
}

const Value& Call::SetLogical(bool v) {
  n.slot.SetLogical(v);
  return n.slot;
}

const Value& Call::SetDate(Date d) {
  n.slot.SetDate(d);
  return n.slot;
}

// The Need functions check the value and not the static type, because an argument of unknown type
// is settled only at evaluation. A null fails as well, so rows that see nulls must test for it
// first.
const std::string& Call::NeedText(const Value& v) const {
  if (!v.is_text()) Bad();
  return v.text();
}

const Number& Call::NeedNumber(const Value& v) const {
  if (!v.is_number()) Bad();
  return v.number();
}

// Accepts a datetime too and drops its time, so DAY, DTOC and the others work on both kinds.
Date Call::NeedDate(const Value& v) const {
  Date d;
  if (!DateOf(v, d)) Bad();
  return d;
}

// Callers pass the length they are about to build, before allocating. It is compared as a signed
// 64-bit number, so a large count is not cut down first.
void Call::CheckLength(int64_t length) const {
  if (length > static_cast<int64_t>(kMaxTextLength)) Bad("builds a text that is too long");
}

}  // namespace internal
}  // namespace velk::engine::expr
