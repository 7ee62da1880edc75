#pragma once
// The comparison rules of expressions, also for code that matches values the same way (seek,
// relations, locate).
//
// Texts compare byte by byte as unsigned Windows-1252 codes, case-sensitive, the shorter padded
// with blanks. In prefix mode (exact comparison off) the left text is first cut to the length of
// the right one, so that a text equals every text it begins with: 'abc' = 'ab' and 'abc' = '' are
// true, 'ab' = 'abc' is false; the ordering operators follow the same cut, so that <= and >= agree
// with =. In whole-value mode (exact on) two texts are equal once trailing blanks are dropped.

#include <string_view>

#include "engine/value/value.h"

namespace velk::engine::expr {

// -1, 0, 1.
int CompareText(std::string_view left, std::string_view right, bool exact);
inline bool TextEquals(std::string_view left, std::string_view right, bool exact) {
  return CompareText(left, right, exact) == 0;
}

// Orders two values of comparable kinds: texts as above, numbers by value, dates and date-times by
// time (a date is its midnight), logicals with false first. REQUIRES: neither is null.
// Raises Error(kDataTypeMismatch) for kinds that do not compare; `position` goes into the error.
int CompareValues(const Value& left, const Value& right, bool exact, int position = -1);

}  // namespace velk::engine::expr
