#include "engine/expr/functions.h"

#include <array>
#include <cctype>

namespace velk::engine::expr {
namespace {

constexpr std::array kFunctions = {
    FunctionInfo{Fn::kAbs, "ABS", 1, 1, "n"},
    FunctionInfo{Fn::kAllTrim, "ALLTRIM", 1, 1, "c"},
    FunctionInfo{Fn::kAsc, "ASC", 1, 1, "c"},
    FunctionInfo{Fn::kAt, "AT", 2, 3, "ccn"},
    FunctionInfo{Fn::kBetween, "BETWEEN", 3, 3, "***"},
    FunctionInfo{Fn::kBof, "BOF", 0, 1, "c"},
    FunctionInfo{Fn::kChr, "CHR", 1, 1, "n"},
    FunctionInfo{Fn::kCtod, "CTOD", 1, 1, "c"},
    FunctionInfo{Fn::kDate, "DATE", 0, 0, ""},
    FunctionInfo{Fn::kDay, "DAY", 1, 1, "d"},
    FunctionInfo{Fn::kDeleted, "DELETED", 0, 1, "c"},
    FunctionInfo{Fn::kDtoc, "DTOC", 1, 1, "d"},
    FunctionInfo{Fn::kDtos, "DTOS", 1, 1, "d"},
    FunctionInfo{Fn::kEmpty, "EMPTY", 1, 1, "*"},
    FunctionInfo{Fn::kEof, "EOF", 0, 1, "c"},
    FunctionInfo{Fn::kFound, "FOUND", 0, 1, "c"},
    FunctionInfo{Fn::kIif, "IIF", 3, 3, "l**"},
    FunctionInfo{Fn::kInList, "INLIST", 2, kMany, "**"},
    FunctionInfo{Fn::kInt, "INT", 1, 1, "n"},
    FunctionInfo{Fn::kIsNull, "ISNULL", 1, 1, "*"},
    FunctionInfo{Fn::kLeft, "LEFT", 2, 2, "cn"},
    FunctionInfo{Fn::kLen, "LEN", 1, 1, "c"},
    FunctionInfo{Fn::kLower, "LOWER", 1, 1, "c"},
    FunctionInfo{Fn::kLTrim, "LTRIM", 1, 1, "c"},
    FunctionInfo{Fn::kMax, "MAX", 2, kMany, "**"},
    FunctionInfo{Fn::kMin, "MIN", 2, kMany, "**"},
    FunctionInfo{Fn::kMod, "MOD", 2, 2, "nn"},
    FunctionInfo{Fn::kMonth, "MONTH", 1, 1, "d"},
    FunctionInfo{Fn::kNvl, "NVL", 2, 2, "**"},
    FunctionInfo{Fn::kPadC, "PADC", 2, 3, "pnc"},
    FunctionInfo{Fn::kPadL, "PADL", 2, 3, "pnc"},
    FunctionInfo{Fn::kPadR, "PADR", 2, 3, "pnc"},
    FunctionInfo{Fn::kRecCount, "RECCOUNT", 0, 1, "c"},
    FunctionInfo{Fn::kRecNo, "RECNO", 0, 1, "c"},
    FunctionInfo{Fn::kReplicate, "REPLICATE", 2, 2, "cn"},
    FunctionInfo{Fn::kRight, "RIGHT", 2, 2, "cn"},
    FunctionInfo{Fn::kRound, "ROUND", 2, 2, "nn"},
    FunctionInfo{Fn::kRTrim, "RTRIM", 1, 1, "c"},
    FunctionInfo{Fn::kSpace, "SPACE", 1, 1, "n"},
    FunctionInfo{Fn::kStr, "STR", 1, 3, "nnn"},
    FunctionInfo{Fn::kSubstr, "SUBSTR", 2, 3, "cnn"},
    FunctionInfo{Fn::kTrim, "TRIM", 1, 1, "c"},
    FunctionInfo{Fn::kUpper, "UPPER", 1, 1, "c"},
    FunctionInfo{Fn::kVal, "VAL", 1, 1, "c"},
    FunctionInfo{Fn::kYear, "YEAR", 1, 1, "d"},
};

// `abbrev` in any case is `whole` or its first letters.
bool IsPrefixOf(std::string_view abbrev, std::string_view whole) {
  if (abbrev.size() > whole.size()) return false;
  for (size_t i = 0; i < abbrev.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(abbrev[i])) != whole[i]) return false;
  }
  return true;
}

}  // namespace

const FunctionInfo* FindFunction(std::string_view name) {
  const FunctionInfo* abbreviated = nullptr;
  for (const auto& f : kFunctions) {
    if (!IsPrefixOf(name, f.name)) continue;
    if (name.size() == f.name.size()) return &f;
    if (name.size() >= 4 && abbreviated == nullptr) abbreviated = &f;
  }
  return abbreviated;
}

const FunctionInfo& InfoOf(Fn fn) {
  for (const auto& f : kFunctions) {
    if (f.fn == fn) return f;
  }
  static constexpr FunctionInfo kUnknown{Fn::kNone, "?", 0, 0, ""};
  return kUnknown;
}

}  // namespace velk::engine::expr
