#pragma once
// Field bytes in the engine's own form: exactly the bytes Table::EncodeField writes for the value
// Table::Get reads from them. Bytes in that form can be copied to a field of the same type, width
// and decimals, and compared as they stand, without going through a value; fast paths check the
// form first and hand anything else to the general reading.

#include <cstdint>

#include "engine/dbf/table.h"
#include "engine/value/value.h"

namespace velk::engine::dbf {

// The bytes of an N or F field of `width` and `decimals` as the engine writes a number: blanks, a
// minus before a number other than zero, the integer digits without leading zeros (one 0 when the
// integer part is zero), then, when the field has decimals, the point and exactly that many digits;
// at most 18 digits in all. Gives the number times 10^decimals; false for any other bytes (blanks
// alone, leading zeros, an exponent, asterisks, ...).
inline bool ReadOwnNumeric(const char* p, int width, int decimals, int64_t& scaled) {
  int i = 0;
  while (i < width && p[i] == ' ') ++i;
  const bool neg = i < width && p[i] == '-';
  i += neg;
  const int int_end = width - (decimals > 0 ? decimals + 1 : 0);
  if (i >= int_end) return false;
  if (p[i] == '0' && i + 1 < int_end) return false;
  if (int_end - i + decimals > 18) return false;
  int64_t v = 0;
  for (; i < int_end; ++i) {
    const unsigned d = static_cast<unsigned char>(p[i]) - static_cast<unsigned>('0');
    if (d > 9) return false;
    v = v * 10 + d;
  }
  if (decimals > 0) {
    if (p[i] != '.') return false;
    for (++i; i < width; ++i) {
      const unsigned d = static_cast<unsigned char>(p[i]) - static_cast<unsigned>('0');
      if (d > 9) return false;
      v = v * 10 + d;
    }
  }
  if (neg) {
    if (v == 0) return false;
    v = -v;
  }
  scaled = v;
  return true;
}

// Whether ReadOwnNumeric reads the bytes, without building the value: a test that a number
// field reads as a number looks at the digits only.
inline bool IsOwnNumeric(const char* p, int width, int decimals) {
  const int int_end = width - (decimals > 0 ? decimals + 1 : 0);
  int i = 0;
  while (i < int_end && p[i] == ' ') ++i;
  const bool neg = i < int_end && p[i] == '-';
  i += neg;
  if (i >= int_end || int_end - i + decimals > 18) return false;
  // Without leading zeros, the integer part is zero only as the one digit 0.
  bool zero = p[i] == '0';
  if (zero && i + 1 < int_end) return false;
  for (; i < int_end; ++i) {
    if (static_cast<unsigned char>(p[i] - '0') > 9) return false;
  }
  if (decimals > 0) {
    if (p[int_end] != '.') return false;
    for (i = int_end + 1; i < width; ++i) {
      const auto d = static_cast<unsigned char>(p[i] - '0');
      if (d > 9) return false;
      zero = zero && d == 0;
    }
  }
  return !(neg && zero);
}

// Whether the bytes at `p` of field `f` are in the engine's own form. C fields always are; N and F
// as ReadOwnNumeric reads them; L is T or F; D is eight blanks or the digits of a valid date. Other
// types never are. The null flag is the caller's to test.
inline bool IsOwnForm(const Field& f, const char* p) {
  switch (f.type) {
    case type::kCharacter:
      return true;
    case type::kNumeric:
    case type::kFloat:
      return IsOwnNumeric(p, f.width, f.decimals);
    case type::kLogical:
      return p[0] == 'T' || p[0] == 'F';
    case type::kDate: {
      int v[8];
      bool digits = true, blanks = true;
      for (int k = 0; k < 8; ++k) {
        v[k] = p[k] - '0';
        digits &= v[k] >= 0 && v[k] <= 9;
        blanks &= p[k] == ' ';
      }
      if (blanks) return true;
      const int y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
      return digits && y >= 1 && ValidDate(y, v[4] * 10 + v[5], v[6] * 10 + v[7]);
    }
    default:
      return false;
  }
}

// The types whose bytes IsOwnForm can vouch for.
inline bool HasOwnForm(char type) {
  return type == type::kCharacter || type == type::kNumeric || type == type::kFloat ||
         type == type::kLogical || type == type::kDate;
}

}  // namespace velk::engine::dbf
