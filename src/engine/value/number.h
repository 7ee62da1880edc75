#pragma once
// Numbers of the engine. A number read from a numeric field, an integer field or a literal is held
// exactly as a decimal (a 64-bit coefficient and a count of decimals), so that 9.6 read from N(5,1)
// is 9.6 and not its binary neighbour. Arithmetic stays exact while the result fits; past that, and
// for values that come from binary fields, the number is an IEEE double.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velk::engine {

class Number {
 public:
  static constexpr int kMaxScale = 18;

  Number() = default;  // exact zero
  static Number Int(int64_t v) { return Number(v, 0); }
  // REQUIRES: 0 <= scale <= kMaxScale.
  static Number Exact(int64_t coefficient, int scale) { return Number(coefficient, scale); }
  static Number Double(double d);

  // Parses the text of a numeric field or literal: optional blanks, sign, digits, point, digits,
  // optional exponent. All blanks read as zero. Returns nullopt for anything else.
  static std::optional<Number> Parse(std::string_view text);

  bool exact() const { return exact_; }
  // Decimals of an exact number; for a double, the decimals of its shortest text (at most
  // kMaxScale).
  int scale() const;
  int64_t coefficient() const { return coef_; }
  double ToDouble() const;
  bool IsZero() const { return exact_ ? coef_ == 0 : dbl_ == 0.0; }
  bool IsNegative() const { return exact_ ? coef_ < 0 : dbl_ < 0.0; }

  // Text with exactly `decimals` digits after the point (none and no point when 0), rounded half
  // away from zero, no padding, a minus sign only for a non-zero result.
  std::string Format(int decimals) const;
  // Shortest text that reads back as the same number ("9.6", "12", "-0.25").
  std::string ToString() const;

  // The same number with trailing zero decimals removed, and a double turned exact where its
  // shortest text fits; equal numbers give equal canonical forms (used for hashing keys).
  Number Canonical() const;

  // Rounds half away from zero to `decimals` (may be negative: -2 rounds to hundreds).
  Number Round(int decimals) const;
  // Truncates toward zero to an integer.
  Number Trunc() const;
  // The integer toward zero, saturated at the ends of the 64-bit range.
  int64_t TruncToInt64() const;

  friend Number operator+(const Number& a, const Number& b);
  friend Number operator-(const Number& a, const Number& b);
  friend Number operator*(const Number& a, const Number& b);
  Number operator-() const;
  // Quotient rounded to `scale` decimals when both sides are exact and it fits; otherwise a double.
  // REQUIRES: !b.IsZero() (the caller reports division by zero).
  static Number Divide(const Number& a, const Number& b, int scale);

  // -1, 0, 1.
  friend int Compare(const Number& a, const Number& b);
  friend bool operator==(const Number& a, const Number& b) { return Compare(a, b) == 0; }

 private:
  Number(int64_t coef, int scale) : coef_(coef), scale_(static_cast<int8_t>(scale)) {}

  int64_t coef_ = 0;
  double dbl_ = 0.0;
  int8_t scale_ = 0;
  bool exact_ = true;
};

}  // namespace velk::engine
