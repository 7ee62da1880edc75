// Evaluation of function calls.

#include <chrono>
#include <ctime>
#include <string>

#include "engine/error.h"
#include "engine/expr/compare.h"
#include "engine/expr/convert.h"
#include "engine/expr/expression.h"
#include "engine/expr/program.h"
#include "engine/value/cp1252.h"

namespace velk::engine::expr::internal {
namespace {

int64_t Whole(const Number& n) { return n.TruncToInt64(); }

bool IsBlankText(std::string_view s) {
  return s.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

std::string_view TrimRight(std::string_view s) {
  const size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

std::string_view TrimLeft(std::string_view s) {
  const size_t start = s.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string_view() : s.substr(start);
}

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
  return Date{JulianDay(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)};
}

}  // namespace

const Value& Program::EvalCall(BNode& n) {
  auto text_result = [&]() -> std::string& {
    if (!n.slot.is_text()) n.slot.SetText(std::string_view());
    return n.slot.text();
  };
  auto set_text = [&](std::string_view s) -> const Value& {
    n.slot.SetText(s);
    return n.slot;
  };
  auto set_number = [&](Number v) -> const Value& {
    CheckFinite(v, n.position);
    n.slot.SetNumber(v);
    return n.slot;
  };
  auto set_int = [&](int64_t v) -> const Value& {
    n.slot.SetNumber(Number::Int(v));
    return n.slot;
  };
  auto set_logical = [&](bool v) -> const Value& {
    n.slot.SetLogical(v);
    return n.slot;
  };
  auto need_text = [&](const Value& v) -> const std::string& {
    if (!v.is_text()) BadArgument(n);
    return v.text();
  };
  auto need_number = [&](const Value& v) -> const Number& {
    if (!v.is_number()) BadArgument(n);
    return v.number();
  };
  auto need_date = [&](const Value& v) -> Date {
    Date d;
    if (!DateOf(v, d)) BadArgument(n);
    return d;
  };
  auto check_length = [&](int64_t length) {
    if (length > static_cast<int64_t>(kMaxTextLength))
      BadArgument(n, "builds a text that is too long");
  };

  // Functions that look at nulls themselves, or at their arguments one by one.
  switch (n.fn) {
    case Fn::kIif: {
      const Value& c = Arg(n, 0);
      if (c.is_null()) return Arg(n, 2);
      if (!c.is_logical()) BadArgument(n);
      return c.logical() ? Arg(n, 1) : Arg(n, 2);
    }
    case Fn::kNvl: {
      const Value& a = Arg(n, 0);
      return a.is_null() ? Arg(n, 1) : a;
    }
    case Fn::kIsNull:
      return set_logical(Arg(n, 0).is_null());
    case Fn::kEmpty: {
      const Value& a = Arg(n, 0);
      switch (a.kind()) {
        case Value::Kind::Null:
          return set_logical(false);
        case Value::Kind::Text:
          return set_logical(IsBlankText(a.text()));
        case Value::Kind::Number:
          return set_logical(a.number().IsZero());
        case Value::Kind::Logical:
          return set_logical(!a.logical());
        case Value::Kind::Date:
          return set_logical(a.date().blank());
        case Value::Kind::DateTime:
          return set_logical(a.datetime().blank());
      }
      return set_logical(false);
    }
    case Fn::kDeleted:
    case Fn::kRecNo:
    case Fn::kRecCount:
    case Fn::kEof:
    case Fn::kBof:
    case Fn::kFound: {
      AreaHandle area = n.area;
      if (!n.area_fixed) {
        const std::string& alias = need_text(Arg(n, 0));
        auto found = ctx->FindArea(alias);
        if (!found) throw Error(kAliasNotFound, "Alias '" + alias + "' is not found", n.position);
        area = *found;
      }
      static constexpr AreaInfo kWhat[] = {AreaInfo::kDeleted,  AreaInfo::kRecNo,
                                           AreaInfo::kRecCount, AreaInfo::kEof,
                                           AreaInfo::kBof,      AreaInfo::kFound};
      const int which = n.fn == Fn::kDeleted    ? 0
                        : n.fn == Fn::kRecNo    ? 1
                        : n.fn == Fn::kRecCount ? 2
                        : n.fn == Fn::kEof      ? 3
                        : n.fn == Fn::kBof      ? 4
                                                : 5;
      const int64_t state = ctx->AreaState(area, kWhat[which]);
      if (which == 1 || which == 2) return set_int(state);
      return set_logical(state != 0);
    }
    case Fn::kDate: {
      n.slot.SetDate(Today());
      return n.slot;
    }
    case Fn::kInList: {
      const Value& x = Arg(n, 0);
      if (x.is_null()) return kNullValue;
      bool saw_null = false;
      for (uint32_t k = 1; k < n.count; ++k) {
        const Value& item = Arg(n, k);
        if (item.is_null()) {
          saw_null = true;
          continue;
        }
        if (x.kind() != item.kind() && !(x.is_date() && item.is_datetime()) &&
            !(x.is_datetime() && item.is_date())) {
          BadArgument(n);
        }
        const bool equal = x.is_text() ? TextEquals(x.text(), item.text(), exact)
                                       : CompareValues(x, item, exact, n.position) == 0;
        if (equal) return set_logical(true);
      }
      if (saw_null) return kNullValue;
      return set_logical(false);
    }
    case Fn::kMax:
    case Fn::kMin: {
      const Value* best = &Arg(n, 0);
      if (best->is_null()) return kNullValue;
      for (uint32_t k = 1; k < n.count; ++k) {
        const Value& item = Arg(n, k);
        if (item.is_null()) return kNullValue;
        if (item.kind() != best->kind()) BadArgument(n);
        const int c = CompareValues(item, *best, exact, n.position);
        if (n.fn == Fn::kMax ? c > 0 : c < 0) best = &item;
      }
      return *best;
    }
    case Fn::kBetween: {
      const Value& x = Arg(n, 0);
      const Value& lo = Arg(n, 1);
      const Value& hi = Arg(n, 2);
      if (x.is_null() || lo.is_null() || hi.is_null()) return kNullValue;
      try {
        return set_logical(CompareValues(x, lo, exact, n.position) >= 0 &&
                           CompareValues(x, hi, exact, n.position) <= 0);
      } catch (const Error&) {
        BadArgument(n);
      }
    }
    default:
      break;
  }

  // The rest give null when any argument is null.
  const Value* args[3] = {nullptr, nullptr, nullptr};
  for (uint32_t k = 0; k < n.count && k < 3; ++k) {
    args[k] = &Arg(n, k);
    if (args[k]->is_null()) return kNullValue;
  }
  const Value& a = *args[0];

  switch (n.fn) {
    case Fn::kAbs: {
      const Number& v = need_number(a);
      return set_number(v.IsNegative() ? -v : v);
    }
    case Fn::kAllTrim:
      return set_text(TrimLeft(TrimRight(need_text(a))));
    case Fn::kLTrim:
      return set_text(TrimLeft(need_text(a)));
    case Fn::kRTrim:
    case Fn::kTrim:
      return set_text(TrimRight(need_text(a)));
    case Fn::kUpper: {
      set_text(need_text(a));
      Cp1252UpperInPlace(n.slot.text());
      return n.slot;
    }
    case Fn::kLower: {
      set_text(need_text(a));
      Cp1252LowerInPlace(n.slot.text());
      return n.slot;
    }
    case Fn::kAsc: {
      const std::string& s = need_text(a);
      return set_int(s.empty() ? 0 : static_cast<unsigned char>(s[0]));
    }
    case Fn::kAt: {
      const std::string& needle = need_text(a);
      const std::string& hay = need_text(*args[1]);
      int64_t occurrence = n.count > 2 ? Whole(need_number(*args[2])) : 1;
      if (occurrence < 1) BadArgument(n, "needs an occurrence of 1 or more");
      if (needle.empty()) return set_int(0);
      size_t from = 0;
      while (true) {
        const size_t at = hay.find(needle, from);
        if (at == std::string::npos) return set_int(0);
        if (--occurrence == 0) return set_int(static_cast<int64_t>(at) + 1);
        from = at + 1;
      }
    }
    case Fn::kChr: {
      const int64_t code = Whole(need_number(a));
      if (code < 0 || code > 255) BadArgument(n, "needs a code from 0 to 255");
      const char c = static_cast<char>(code);
      return set_text(std::string_view(&c, 1));
    }
    case Fn::kCtod:
      n.slot.SetDate(DateFromDisplay(need_text(a)));
      return n.slot;
    case Fn::kDtoc:
      return set_text(DateToDisplay(need_date(a)));
    case Fn::kDtos:
      return set_text(DateToText(need_date(a)));
    case Fn::kDay:
    case Fn::kMonth:
    case Fn::kYear: {
      const Date d = need_date(a);
      if (d.blank()) return set_int(0);
      int y, m, day;
      CalendarDate(d.jd, y, m, day);
      return set_int(n.fn == Fn::kDay ? day : n.fn == Fn::kMonth ? m : y);
    }
    case Fn::kInt:
      return set_number(need_number(a).Trunc());
    case Fn::kLen:
      return set_int(static_cast<int64_t>(need_text(a).size()));
    case Fn::kLeft:
    case Fn::kRight: {
      const std::string& s = need_text(a);
      const int64_t count = Whole(need_number(*args[1]));
      if (count <= 0) return set_text({});
      const size_t take =
          count >= static_cast<int64_t>(s.size()) ? s.size() : static_cast<size_t>(count);
      return set_text(n.fn == Fn::kLeft ? std::string_view(s).substr(0, take)
                                        : std::string_view(s).substr(s.size() - take));
    }
    case Fn::kSubstr: {
      const std::string& s = need_text(a);
      const int64_t start = Whole(need_number(*args[1]));
      if (start < 1) BadArgument(n, "needs a start of 1 or more");
      int64_t length = INT64_MAX;
      if (n.count > 2) {
        length = Whole(need_number(*args[2]));
        if (length < 0) BadArgument(n, "needs a length of 0 or more");
      }
      if (start > static_cast<int64_t>(s.size())) return set_text({});
      const size_t from = static_cast<size_t>(start - 1);
      const size_t rest = s.size() - from;
      const size_t take = length >= static_cast<int64_t>(rest) ? rest : static_cast<size_t>(length);
      return set_text(std::string_view(s).substr(from, take));
    }
    case Fn::kMod: {
      const Number& x = need_number(a);
      const Number& y = need_number(*args[1]);
      if (y.IsZero()) throw Error(kDivisionByZero, "Division by zero", n.position);
      return set_number(ModNumbers(x, y));
    }
    case Fn::kPadC:
    case Fn::kPadL:
    case Fn::kPadR: {
      std::string value;
      Date d;
      if (a.is_text()) {
        value = a.text();
      } else if (a.is_number()) {
        value = a.number().ToString();
      } else if (DateOf(a, d)) {
        value = DateToDisplay(d);
      } else {
        BadArgument(n);
      }
      const int64_t width = Whole(need_number(*args[1]));
      char fill = ' ';
      if (n.count > 2) {
        const std::string& f = need_text(*args[2]);
        if (!f.empty()) fill = f[0];
      }
      if (width <= 0) return set_text({});
      check_length(width);
      const auto w = static_cast<size_t>(width);
      if (value.size() >= w) return set_text(std::string_view(value).substr(0, w));
      const size_t pad = w - value.size();
      const size_t left = n.fn == Fn::kPadL ? pad : n.fn == Fn::kPadR ? 0 : pad / 2;
      std::string& out = text_result();
      out.assign(left, fill);
      out.append(value);
      out.append(pad - left, fill);
      return n.slot;
    }
    case Fn::kReplicate: {
      const std::string& s = need_text(a);
      const int64_t times = Whole(need_number(*args[1]));
      if (times <= 0 || s.empty()) return set_text({});
      check_length(times > static_cast<int64_t>(kMaxTextLength)
                       ? times
                       : times * static_cast<int64_t>(s.size()));
      std::string& out = text_result();
      out.clear();
      for (int64_t i = 0; i < times; ++i) out.append(s);
      return n.slot;
    }
    case Fn::kSpace: {
      const int64_t count = Whole(need_number(a));
      if (count <= 0) return set_text({});
      check_length(count);
      std::string& out = text_result();
      out.assign(static_cast<size_t>(count), ' ');
      return n.slot;
    }
    case Fn::kRound: {
      int64_t decimals = Whole(need_number(*args[1]));
      if (decimals > Number::kMaxScale) decimals = Number::kMaxScale;
      if (decimals < -40) decimals = -40;
      return set_number(need_number(a).Round(static_cast<int>(decimals)));
    }
    case Fn::kStr: {
      const Number& v = need_number(a);
      int64_t width = 10, decimals = 0;
      if (n.count > 1) width = Whole(need_number(*args[1]));
      if (n.count > 2) decimals = Whole(need_number(*args[2]));
      if (width < 1 || width > 255) BadArgument(n, "needs a width from 1 to 255");
      if (decimals < 0) BadArgument(n, "needs 0 decimals or more");
      if (decimals > Number::kMaxScale) decimals = Number::kMaxScale;
      return set_text(StrOf(v, static_cast<int>(width), static_cast<int>(decimals)));
    }
    case Fn::kVal:
      return set_number(ValOf(need_text(a)));
    default:
      BadArgument(n);
  }
}

}  // namespace velk::engine::expr::internal
