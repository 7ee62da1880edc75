#pragma once
// The functions expressions may call. Names match without regard to case and may be cut down to
// their first four letters or more (`SUBS` and `SUBST` are SUBSTR); a name shorter than four
// letters must be whole.
//
// Each function is one row of one table (functions.cpp): its name, its arguments, its static type
// and its evaluation. The binder, the typing rules and the evaluator look rows up and name no
// function; a call is folded to a constant unless its row has kAreaState, kVolatile or
// kComparesArgs.

#include <cstdint>
#include <string_view>

#include "engine/expr/context.h"
#include "engine/value/value.h"

namespace velk::engine::expr {

enum class Fn : uint8_t {
  kNone,
  kAbs,
  kAllTrim,
  kAsc,
  kAt,
  kBetween,
  kBof,
  kChr,
  kCtod,
  kDate,
  kDay,
  kDeleted,
  kDtoc,
  kDtos,
  kEmpty,
  kEof,
  kFound,
  kIif,
  kInList,
  kInt,
  kIsNull,
  kLeft,
  kLen,
  kLower,
  kLTrim,
  kMax,
  kMin,
  kMod,
  kMonth,
  kNvl,
  kPadC,
  kPadL,
  kPadR,
  kRecCount,
  kRecNo,
  kReplicate,
  kRight,
  kRound,
  kRTrim,
  kSpace,
  kStr,
  kSubstr,
  kTrim,
  kUpper,
  kVal,
  kYear,
};

namespace internal {
struct Call;
struct CallTyping;
}  // namespace internal

// What a function's row says besides its name and arguments.
enum FunctionTrait : uint8_t {
  // The function looks at its arguments itself, nulls included, and evaluates only those it needs
  // (IIF). Without it every argument is evaluated first and a null one makes the result null.
  kSeesNulls = 1 << 0,
  // A work-area function (DELETED, RECNO, ...): its first argument, the alias, is resolved at bind
  // time when it is left out or constant.
  kAreaState = 1 << 1,
  // Of the home work area, the state belongs to its current row (DELETED, RECNO).
  kRowState = 1 << 2,
  // The value may differ between evaluations with the same arguments (DATE).
  kVolatile = 1 << 3,
  // Compares its arguments in the session's mode; they must be of one kind (a date goes with a
  // date-time).
  kComparesArgs = 1 << 4,
};

// One row of the function table: everything about a function. The rules sit beside the name so that
// a new function is one row (and its Fn).
struct FunctionInfo {
  Fn fn;
  std::string_view name;  // in capitals, whole
  int min_args;
  int max_args;  // kMany: no upper bound
  // One letter per argument, the last one repeating: c text, n number, d date or date-time,
  // l logical, p text, number or date, * any.
  std::string_view signature;
  uint8_t traits;
  // The static type of a call whose arguments passed the signature (internal/program.h).
  FieldType (*type)(const internal::CallTyping& call);
  // The value of a call (internal/program.h); with kSeesNulls unset, every argument is there and
  // none is null.
  const Value& (*eval)(internal::Call& call);

  bool has(FunctionTrait t) const { return (traits & t) != 0; }
};

inline constexpr int kMany = 1 << 16;

// The function a name calls, or nullptr.
const FunctionInfo* FindFunction(std::string_view name);
// kNone has a row that types as unknown and fails on evaluation.
const FunctionInfo& InfoOf(Fn fn);

}  // namespace velk::engine::expr
