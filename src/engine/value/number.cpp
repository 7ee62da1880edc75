#include "engine/value/number.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace velk::engine {
namespace {

__extension__ typedef __int128 i128;
__extension__ typedef unsigned __int128 u128;

constexpr int64_t kPow10[19] = {1,
                                10,
                                100,
                                1000,
                                10000,
                                100000,
                                1000000,
                                10000000,
                                100000000,
                                1000000000,
                                10000000000,
                                100000000000,
                                1000000000000,
                                10000000000000,
                                100000000000000,
                                1000000000000000,
                                10000000000000000,
                                100000000000000000,
                                1000000000000000000};

i128 Pow10Wide(int n) {
  i128 r = 1;
  for (int i = 0; i < n; ++i) r *= 10;
  return r;
}

bool FitsInt64(i128 v) { return v >= INT64_MIN && v <= INT64_MAX; }

// Divides rounding half away from zero. REQUIRES: d > 0.
i128 DivRound(i128 n, i128 d) {
  i128 q = n / d;
  i128 r = n % d;
  if (r < 0) r = -r;
  if (2 * r >= d) q += (n < 0) ? -1 : 1;
  return q;
}

std::string Int128ToString(i128 v) {
  if (v == 0) return "0";
  bool neg = v < 0;
  u128 u = neg ? -static_cast<u128>(v) : static_cast<u128>(v);
  char buf[48];
  int p = 48;
  while (u > 0) {
    buf[--p] = static_cast<char>('0' + static_cast<int>(u % 10));
    u /= 10;
  }
  if (neg) buf[--p] = '-';
  return std::string(buf + p, buf + 48);
}

// The exact decimal form of a double's shortest text, when it has one.
std::optional<Number> ExactFromDouble(double d) {
  if (!std::isfinite(d)) return std::nullopt;
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  if (res.ec != std::errc()) return std::nullopt;
  std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
  auto n = Number::Parse(text);
  if (!n || !n->exact()) return std::nullopt;
  return n;
}

// Digits of an exact number with `decimals` decimals, from an integer scaled to those decimals.
std::string FormatScaled(i128 scaled, int decimals) {
  bool neg = scaled < 0;
  std::string digits = Int128ToString(neg ? -scaled : scaled);
  if (decimals > 0) {
    if (static_cast<int>(digits.size()) <= decimals) {
      digits.insert(0, static_cast<size_t>(decimals) - digits.size() + 1, '0');
    }
    digits.insert(digits.size() - static_cast<size_t>(decimals), 1, '.');
  }
  if (neg) digits.insert(0, 1, '-');
  return digits;
}

}  // namespace

Number Number::Double(double d) {
  Number n;
  n.exact_ = false;
  n.dbl_ = d;
  return n;
}

std::optional<Number> Number::Parse(std::string_view s) {
  size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  while (n > i && s[n - 1] == ' ') --n;
  if (i == n) return Number();
  bool neg = false;
  if (s[i] == '-' || s[i] == '+') {
    neg = s[i] == '-';
    ++i;
  }
  // Some writers put blanks between the sign and the digits.
  while (i < n && s[i] == ' ') ++i;
  uint64_t coef = 0;
  int digits = 0, scale = 0;
  bool any = false, point = false, overflow = false;
  size_t start = i;
  for (; i < n; ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      any = true;
      if (coef == 0 && c == '0') {
        if (point) ++scale;
        continue;
      }
      if (digits >= 18) {
        overflow = true;
        if (point) ++scale;
        continue;
      }
      coef = coef * 10 + static_cast<uint64_t>(c - '0');
      ++digits;
      if (point) ++scale;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!any) return std::nullopt;
  bool exponent = false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    exponent = true;
    size_t j = i + 1;
    if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
    if (j == n) return std::nullopt;
    for (; j < n; ++j) {
      if (s[j] < '0' || s[j] > '9') return std::nullopt;
    }
    i = n;
  }
  if (i != n) return std::nullopt;
  if (overflow || exponent || scale > kMaxScale) {
    std::string text(s.substr(start, n - start));
    double d = std::strtod(text.c_str(), nullptr);
    return Number::Double(neg ? -d : d);
  }
  int64_t c = static_cast<int64_t>(coef);
  return Number(neg ? -c : c, scale);
}

int Number::scale() const {
  if (exact_) return scale_;
  auto e = ExactFromDouble(dbl_);
  return e ? e->scale_ : kMaxScale;
}

double Number::ToDouble() const {
  if (!exact_) return dbl_;
  return static_cast<double>(coef_) / static_cast<double>(kPow10[scale_]);
}

std::string Number::Format(int decimals) const {
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxScale) decimals = kMaxScale;
  const Number* e = this;
  std::optional<Number> conv;
  if (!exact_) {
    conv = ExactFromDouble(dbl_);
    if (!conv) {
      if (!std::isfinite(dbl_)) return std::isnan(dbl_) ? "NaN" : (dbl_ < 0 ? "-Inf" : "Inf");
      char buf[512];
      std::snprintf(buf, sizeof buf, "%.*f", decimals, dbl_);
      std::string out(buf);
      if (out.find_first_not_of("-0.") == std::string::npos && out[0] == '-') out.erase(0, 1);
      return out;
    }
    e = &*conv;
  }
  i128 scaled = e->coef_;
  if (e->scale_ > decimals) {
    scaled = DivRound(scaled, Pow10Wide(e->scale_ - decimals));
  } else {
    scaled *= Pow10Wide(decimals - e->scale_);
  }
  return FormatScaled(scaled, decimals);
}

std::string Number::ToString() const {
  Number c = Canonical();
  if (!c.exact_) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, c.dbl_);
    return std::string(buf, res.ptr);
  }
  return FormatScaled(c.coef_, c.scale_);
}

Number Number::Canonical() const {
  Number n = *this;
  if (!n.exact_) {
    auto e = ExactFromDouble(n.dbl_);
    if (!e) return n;
    n = *e;
  }
  while (n.scale_ > 0 && n.coef_ % 10 == 0) {
    n.coef_ /= 10;
    --n.scale_;
  }
  if (n.coef_ == 0) n.scale_ = 0;
  return n;
}

Number Number::Round(int decimals) const {
  if (!exact_) {
    auto e = ExactFromDouble(dbl_);
    if (!e) {
      double f = std::pow(10.0, decimals);
      return Double(std::round(dbl_ * f) / f);
    }
    return e->Round(decimals);
  }
  if (decimals >= scale_) return *this;
  if (decimals >= 0) {
    return Number(static_cast<int64_t>(DivRound(coef_, kPow10[scale_ - decimals])), decimals);
  }
  int drop = scale_ - decimals;
  if (drop > 36) return Number();
  i128 unit = Pow10Wide(-decimals);
  i128 q = DivRound(coef_, Pow10Wide(drop));
  i128 r = q * unit;
  if (!FitsInt64(r)) return Double(static_cast<double>(r));
  return Number(static_cast<int64_t>(r), 0);
}

Number Number::Trunc() const {
  if (!exact_) return Double(std::trunc(dbl_));
  return Number(coef_ / kPow10[scale_], 0);
}

int64_t Number::TruncToInt64() const {
  Number t = Trunc();
  if (t.exact()) return t.coefficient();
  const double d = t.ToDouble();
  if (d >= 9.2e18) return INT64_MAX;
  if (d <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(d);
}

Number operator+(const Number& a, const Number& b) {
  if (a.exact_ && b.exact_) {
    int s = a.scale_ > b.scale_ ? a.scale_ : b.scale_;
    i128 x = static_cast<i128>(a.coef_) * kPow10[s - a.scale_];
    i128 y = static_cast<i128>(b.coef_) * kPow10[s - b.scale_];
    i128 r = x + y;
    if (FitsInt64(r)) return Number(static_cast<int64_t>(r), s);
  }
  return Number::Double(a.ToDouble() + b.ToDouble());
}

Number Number::operator-() const {
  if (exact_ && coef_ != INT64_MIN) return Number(-coef_, scale_);
  return Double(-ToDouble());
}

Number operator-(const Number& a, const Number& b) { return a + (-b); }

Number operator*(const Number& a, const Number& b) {
  if (a.exact_ && b.exact_) {
    i128 r = static_cast<i128>(a.coef_) * b.coef_;
    int s = a.scale_ + b.scale_;
    while (s > Number::kMaxScale || (!FitsInt64(r) && s > 0)) {
      r = DivRound(r, 10);
      --s;
    }
    if (FitsInt64(r)) return Number(static_cast<int64_t>(r), s);
  }
  return Number::Double(a.ToDouble() * b.ToDouble());
}

Number Number::Divide(const Number& a, const Number& b, int scale) {
  if (scale < 0) scale = 0;
  if (scale > kMaxScale) scale = kMaxScale;
  if (a.exact_ && b.exact_ && b.coef_ != 0) {
    // a/b scaled to `scale` decimals = a.coef * 10^(scale + b.scale - a.scale) / b.coef
    int shift = scale + b.scale_ - a.scale_;
    if (shift >= 0 && shift <= 18) {
      i128 n = static_cast<i128>(a.coef_) * kPow10[shift];
      i128 q = DivRound(b.coef_ < 0 ? -n : n, b.coef_ < 0 ? -static_cast<i128>(b.coef_) : b.coef_);
      if (FitsInt64(q)) return Number(static_cast<int64_t>(q), scale);
    }
  }
  return Double(a.ToDouble() / b.ToDouble());
}

int Compare(const Number& a, const Number& b) {
  if (a.exact_ && b.exact_) {
    int s = a.scale_ > b.scale_ ? a.scale_ : b.scale_;
    i128 x = static_cast<i128>(a.coef_) * kPow10[s - a.scale_];
    i128 y = static_cast<i128>(b.coef_) * kPow10[s - b.scale_];
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  Number ca = a.Canonical(), cb = b.Canonical();
  if (ca.exact_ && cb.exact_) return Compare(ca, cb);
  double x = a.ToDouble(), y = b.ToDouble();
  return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace velk::engine
