#pragma once
// TO BE REPLACED by the output writers' shared column rule once it lands: the minimal part of
// that rule the statistics report needs.
//
// A result column's name, trimmed and in lower case, names its variable up to its first "_"; after
// it a longitudinal column carries its year.

#include <string>
#include <string_view>

namespace velk::output {

// The column's name trimmed and in lower case.
std::string ColumnName(std::string_view column);
// The variable's name: the lower-cased name cut before its first "_" (whole without one).
std::string ColumnVariable(std::string_view column);
// Whether the name holds a "_".
bool HasYearSuffix(std::string_view column);

}  // namespace velk::output
