#pragma once
// Conversions between numbers, dates and text as the expression functions make them; index keys
// and writers that must agree with STR(), VAL() or UPPER() use these too.

#include <string>
#include <string_view>

#include "engine/value/number.h"
#include "engine/value/value.h"

namespace velk::engine::expr {

// STR(n, width, decimals): rounded half away from zero, right-aligned in `width` bytes. When the
// text is too wide, a leading "0" before the point is dropped, then decimals are dropped one by
// one; when even the integer part does not fit, `width` asterisks. REQUIRES: width >= 1, decimals
// >= 0.
std::string StrOf(const Number& n, int width, int decimals);

// VAL(text): the number at the start of the text after leading blanks (sign, digits, point, digits,
// exponent), exact where it fits; 0 when the text starts with no number.
Number ValOf(std::string_view text);

// DTOC and CTOD in the date format the program runs with: yyyy/mm/dd. DTOC of the blank date is
// "    /  /  ". CTOD reads year, month and day separated by any non-digit (a year under 100 is
// taken in the 1900s); text that gives no valid date, and blank text, give the blank date.
std::string DateToDisplay(Date d);
Date DateFromDisplay(std::string_view text);

}  // namespace velk::engine::expr
