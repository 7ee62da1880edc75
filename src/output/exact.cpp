/*
 * Does decimal arithmetic on a 128-bit whole coefficient and a count of decimals, so a value is
 * coef / 10^scale. Numbers enter from the engine or from text, sums widen to the larger scale
 * without losing digits, and rounding happens in one helper that quotients, Round and Format
 * share.
 */
#include "output/exact.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace velk::output {

Int128 Pow10(int n) {
  static constexpr std::array<Int128, 39> kPowers = [] {
    std::array<Int128, 39> p{};
    p[0] = 1;
    for (size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
  }();
  if (n >= 0 && n < static_cast<int>(kPowers.size())) return kPowers[static_cast<size_t>(n)];
  Int128 p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

namespace {

Int128 Abs(Int128 v) { return v < 0 ? -v : v; }

// n / d rounded half away from zero. REQUIRES d > 0.
Int128 DivideRounded(Int128 n, Int128 d) {
  Int128 q = Abs(n) / d;
  Int128 r = Abs(n) % d;
  // Works on magnitudes, so ties move away from zero on both sides: -25 / 10 gives q 2, r 5, hence
  // -3.
  if (2 * r >= d) ++q;
  return n < 0 ? -q : q;
}

}  // namespace

Exact Exact::From(const engine::Number& n) {
  if (n.exact()) return Exact(n.coefficient(), n.scale());
  engine::Number c = n.Canonical();
  if (c.exact()) return Exact(c.coefficient(), c.scale());
  Exact e;
  // The result is ignored: when no number is read, e keeps its initial zero.
  LeadingNumber(c.Format(engine::Number::kMaxScale), e);
  return e;
}

Exact& Exact::AddScaled(const Exact& b) {
  // The scale only grows: 1.5 plus 0.25 turns 15 into 150, then adds 25 for 1.75.
  if (b.scale_ > scale_) {
    coef_ *= Pow10(b.scale_ - scale_);
    scale_ = b.scale_;
  }
  coef_ += b.coef_ * Pow10(scale_ - b.scale_);
  return *this;
}

Exact Exact::Quotient(const Exact& a, const Exact& b, int decimals, int64_t num, int64_t den) {
  // a.coef / 10^a.scale * num / (b.coef / 10^b.scale * den), scaled by 10^decimals.
  Int128 n = a.coef_ * num * Pow10(b.scale_ + decimals);
  Int128 d = b.coef_ * den * Pow10(a.scale_);
  // A negative divisor passes its sign to n, since DivideRounded needs d > 0.
  if (d < 0) {
    n = -n;
    d = -d;
  }
  return Exact(DivideRounded(n, d), decimals);
}

Exact Exact::Round(int decimals) const {
  if (decimals >= scale_) return Exact(coef_ * Pow10(decimals - scale_), decimals);
  return Exact(DivideRounded(coef_, Pow10(scale_ - decimals)), decimals);
}

std::string Exact::Format(int decimals, bool group) const {
  Int128 c = Round(decimals).coef_;
  std::string digits;
  for (Int128 v = Abs(c); v > 0; v /= 10) digits.insert(digits.begin(), char('0' + int(v % 10)));
  // Pads to at least one integer digit: 0.05 at two decimals goes from "5" to "005", and zero,
  // which yields no digits above, becomes "000".
  if (digits.size() < static_cast<size_t>(decimals) + 1) {
    digits.insert(0, static_cast<size_t>(decimals) + 1 - digits.size(), '0');
  }
  std::string whole = digits.substr(0, digits.size() - static_cast<size_t>(decimals));
  if (group) {
    // Runs from the right, so positions still to visit stay valid: 1234567, 1234,567, 1,234,567.
    for (size_t at = whole.size(); at > 3; at -= 3) whole.insert(at - 3, 1, ',');
  }
  // The sign comes from the rounded coefficient, so -0.004 at two decimals shows 0.00.
  std::string out = c < 0 ? "-" + whole : whole;
  if (decimals > 0) out += "." + digits.substr(digits.size() - static_cast<size_t>(decimals));
  return out;
}

bool LeadingNumber(std::string_view text, Exact& out) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  bool negative = false;
  if (text[i] == '-' || text[i] == '+') negative = text[i++] == '-';
  Int128 coef = 0;
  int scale = 0;
  bool any = false, point = false;
  // A code of a numeric field has far fewer than 30 digits; reading stops there.
  for (; i < text.size(); ++i) {
    char ch = text[i];
    if (ch == '.' && !point) {
      point = true;
      continue;
    }
    if (ch < '0' || ch > '9') break;
    if (!point && !any && ch == '0') {
      any = true;
      continue;
    }
    any = true;
    // Digits past the limit are cut off, not rounded.
    if (scale >= 18 || coef >= Pow10(30)) break;
    coef = coef * 10 + (ch - '0');
    if (point) ++scale;
  }
  // out stays untouched here.
  if (!any) return false;
  out = Exact(negative ? -coef : coef, scale);
  return true;
}

}  // namespace velk::output
