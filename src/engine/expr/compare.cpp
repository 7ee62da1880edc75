#include "engine/expr/compare.h"

#include "engine/error.h"

namespace velk::engine::expr {

int CompareText(std::string_view left, std::string_view right, bool exact) {
  if (!exact && left.size() > right.size()) left = left.substr(0, right.size());
  const size_t common = left.size() < right.size() ? left.size() : right.size();
  for (size_t i = 0; i < common; ++i) {
    auto a = static_cast<unsigned char>(left[i]);
    auto b = static_cast<unsigned char>(right[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  // The shorter side reads as blanks from here on.
  std::string_view rest = left.size() > common ? left.substr(common) : right.substr(common);
  const int sign = left.size() > common ? 1 : -1;
  for (char ch : rest) {
    auto c = static_cast<unsigned char>(ch);
    if (c != ' ') return c < ' ' ? -sign : sign;
  }
  return 0;
}

namespace {

int Sign(int64_t a, int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// A date and a date-time compare as the date's midnight.
bool AsStamp(const Value& v, DateTime& out) {
  if (v.is_datetime()) {
    out = v.datetime();
    return true;
  }
  if (v.is_date()) {
    out = DateTime{v.date().jd, 0};
    return true;
  }
  return false;
}

}  // namespace

int CompareValues(const Value& left, const Value& right, bool exact, int position) {
  using K = Value::Kind;
  const K a = left.kind(), b = right.kind();
  if (a == K::Text && b == K::Text) return CompareText(left.text(), right.text(), exact);
  if (a == K::Number && b == K::Number) return Compare(left.number(), right.number());
  if (a == K::Logical && b == K::Logical) {
    return Sign(left.logical() ? 1 : 0, right.logical() ? 1 : 0);
  }
  if (a == K::Date && b == K::Date) return Sign(left.date().jd, right.date().jd);
  DateTime x, y;
  if (AsStamp(left, x) && AsStamp(right, y)) {
    return x.jd != y.jd ? Sign(x.jd, y.jd) : Sign(x.ms, y.ms);
  }
  throw Error(kDataTypeMismatch, "Operator/operand type mismatch", position);
}

}  // namespace velk::engine::expr
