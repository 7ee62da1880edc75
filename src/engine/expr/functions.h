#pragma once
// The functions expressions may call. Names match without regard to case and may be cut down to
// their first four letters or more (`SUBS` and `SUBST` are SUBSTR); a name shorter than four
// letters must be whole.

#include <cstdint>
#include <string_view>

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

struct FunctionInfo {
  Fn fn;
  std::string_view name;  // in capitals, whole
  int min_args;
  int max_args;  // kMany: no upper bound
  // One letter per argument, the last one repeating: c text, n number, d date or date-time,
  // l logical, p text, number or date, * any.
  std::string_view signature;
};

inline constexpr int kMany = 1 << 16;

// The function a name calls, or nullptr.
const FunctionInfo* FindFunction(std::string_view name);
const FunctionInfo& InfoOf(Fn fn);

}  // namespace velk::engine::expr
