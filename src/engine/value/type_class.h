#pragma once
// The class of a field type letter: what kind of value a field (or an expression typed like one)
// holds. Two types of one class mix: they compare, merge in IIF, NVL and UNION, and take the same
// kind of index key. The one place that sorts the letters into classes.

namespace velk::engine {

enum class TypeClass { kText, kNumber, kLogical, kDate, kDateTime, kUnknown };

// 'U' is the type of a value not known before it is evaluated (a null constant, a variable).
// Letters of no other class (C, V, M and the binary kinds G, P, W, Q) are texts: they read as
// bytes.
constexpr TypeClass ClassOf(char type) {
  switch (type) {
    case 'N':
    case 'F':
    case 'I':
    case 'B':
    case 'Y':
      return TypeClass::kNumber;
    case 'L':
      return TypeClass::kLogical;
    case 'D':
      return TypeClass::kDate;
    case 'T':
      return TypeClass::kDateTime;
    case 'U':
      return TypeClass::kUnknown;
    default:
      return TypeClass::kText;
  }
}

constexpr bool IsNumberType(char type) { return ClassOf(type) == TypeClass::kNumber; }
constexpr bool IsTextType(char type) { return ClassOf(type) == TypeClass::kText; }

}  // namespace velk::engine
