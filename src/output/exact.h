#pragma once
// Exact decimals for the statistics report. A result's weights and values are decimals of a few
// places; the report adds up weights and products of weight and value over every row and rounds
// the quotients half away from zero, so the same rows always give the same text. The engine's
// Number keeps 64 bits and turns binary once a sum outgrows them (a million products of a
// 10.4 weight and an 8-digit value do); these keep 128 bits, which no result of 2^32 rows of
// such fields can outgrow.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/value/number.h"

namespace velk::output {

__extension__ typedef __int128 Int128;

// 10^n for 0 <= n <= 38, the powers an Int128 holds.
Int128 Pow10(int n);

class Exact {
 public:
  Exact() = default;
  static Exact Int(int64_t v) { return Exact(v, 0); }
  // An exact engine number as it is; a binary one through its shortest text.
  static Exact From(const engine::Number& n);

  int scale() const { return scale_; }
  bool IsZero() const { return coef_ == 0; }
  bool IsNegative() const { return coef_ < 0; }

  // The sums of a report add numbers of one scale (a column's decimals, a weight's), so that case
  // is kept short.
  Exact& operator+=(const Exact& b) {
    if (b.scale_ == scale_) {
      coef_ += b.coef_;
      return *this;
    }
    return AddScaled(b);
  }
  friend Exact operator+(Exact a, const Exact& b) { return a += b; }
  friend Exact operator*(const Exact& a, const Exact& b) {
    return Exact(a.coef_ * b.coef_, a.scale_ + b.scale_);
  }
  friend int Compare(const Exact& a, const Exact& b) {
    Int128 x = a.coef_, y = b.coef_;
    if (a.scale_ < b.scale_) x *= Pow10(b.scale_ - a.scale_);
    if (b.scale_ < a.scale_) y *= Pow10(a.scale_ - b.scale_);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  friend bool operator==(const Exact& a, const Exact& b) { return Compare(a, b) == 0; }
  friend bool operator<(const Exact& a, const Exact& b) { return Compare(a, b) < 0; }
  friend bool operator<=(const Exact& a, const Exact& b) { return Compare(a, b) <= 0; }
  friend bool operator>(const Exact& a, const Exact& b) { return Compare(a, b) > 0; }

  // (a * num) / (b * den) rounded half away from zero to `decimals`: the mean and the range bounds
  // are such quotients with small whole factors. REQUIRES !b.IsZero(), den > 0, num >= 0.
  static Exact Quotient(const Exact& a, const Exact& b, int decimals, int64_t num = 1,
                        int64_t den = 1);
  Exact Round(int decimals) const;

  // The digits with exactly `decimals` decimals (rounded half away from zero), a minus sign when
  // the shown number is not zero, and with `group` a comma between groups of three integer digits.
  std::string Format(int decimals, bool group = false) const;

 private:
  friend bool LeadingNumber(std::string_view text, Exact& out);
  Exact(Int128 coef, int scale) : coef_(coef), scale_(scale) {}
  Exact& AddScaled(const Exact& b);
  Int128 coef_ = 0;
  int scale_ = 0;
};

// The number at the start of a text after leading blanks (sign, digits, point, digits), as a code
// of the catalogue is read; nothing when the text does not start with a digit after the sign.
bool LeadingNumber(std::string_view text, Exact& out);

}  // namespace velk::output
