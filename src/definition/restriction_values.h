#pragma once
// What the value of a restriction may be: one rule for the Query Wizard, which keeps any other
// value out of tblwhere, and for the run, which writes the value into the WHERE clause. What the
// wizard adds, the run runs.

#include <string_view>

namespace velk::definition {

// Whether `value` can stand as the value of a restriction on a variable whose type word
// (tblvarbi.v_typee) is `type`:
// - "Numeric", "Decimal": a number as the value box takes it, digits with at most one point and
//   no sign ("5", "5.", ".5"; not "." alone);
// - "Date": eight digits, as the column holds its dates. The calendar is not asked: a date
//   variable's codes (its not-applicable code 99999999) are eight digits too and must select the
//   rows that hold them, and the column compares as text;
// - "Character", "Text": any text, not empty and without a blank (the line is cut at blanks).
// Any other type word: false.
bool RunnableRestrictionValue(std::string_view type, std::string_view value);

}  // namespace velk::definition
